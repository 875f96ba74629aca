// The updater plug-in: asks the update server whether a newer release exists for this platform and
// channel, downloads it with progress events to the calling page, checks its signature against the
// configured key and only then applies it.
#include "updater_plugin.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <map>
#include <memory>

#include "app_config.h"
#include "autostart.h"
#include "command_error.h"
#include "log.h"
#include "qt_app.h"
#include "qt_window.h"
#include "update_install.h"
#include "update_manifest.h"
#include "update_signature.h"

namespace qlm {

namespace {

constexpr const char* kTarget = "quilmo_desktop_lib::updater";
constexpr const char* kProgressEvent = "updater-download-progress";
constexpr int kDefaultCheckTimeoutMs = 15000;
// A download that receives nothing for this long is given up.
constexpr int kStallTimeoutMs = 30000;

using Done = std::function<void(bool, Json)>;

// One offered update, from the check that found it to its install. A download fills the file and
// sets the flag that install requires. The entry owns the temporary file, so dropping the entry or
// resetting the pointer also deletes the file from disk.
struct Pending {
    update::Release release;
    std::unique_ptr<QTemporaryFile> file;
    bool downloaded = false;
    // Set while a download or an install worker uses the file. Both operations refuse to start
    // when it is set, so the file is not replaced while it is being written or read.
    bool busy = false;
};

// Shared by the operations and their reply handlers without a lock. The install worker therefore
// works on copies and returns to the main thread before it touches this.
struct UpdaterState {
    QNetworkAccessManager* network = nullptr;
    // Keyed by the rid handed to the page. An entry leaves only after a successful install, so
    // after a failure the page can try again with the same rid.
    std::map<int, Pending> pending;
    // Counts up and is not reused, so a rid whose update was installed is reported as invalid
    // instead of reaching a later offer.
    int nextRid = 1;
};

UpdaterState& state() {
    static UpdaterState s;
    return s;
}

std::string endpoint() {
    // The end-to-end runs and the demo point the updater at the stand-in server. A release build reads this
    // only for its end-to-end run; what is downloaded is verified against the built-in key either way.
#ifdef NDEBUG
    const bool fromEnvironment = qEnvironmentVariableIntValue("QLM_E2E_HOOKS") == 1;
#else
    const bool fromEnvironment = true;
#endif
    if (fromEnvironment && qEnvironmentVariableIsSet("QLM_UPDATER_ENDPOINT"))
        return qEnvironmentVariable("QLM_UPDATER_ENDPOINT").toStdString();
    return PluginConfig::updaterEndpoint;
}

// Only a JSON integer passes: 3 is accepted, while 3.0 and "3" are refused like a missing
// argument.
int ridOf(const Json& args) {
    auto it = args.find("rid");
    if (it == args.end() || !it->is_number_integer()) throw CommandError("missing integer argument rid");
    return it->get<int>();
}

Pending& pendingOf(int rid) {
    auto it = state().pending.find(rid);
    if (it == state().pending.end()) throw CommandError("resource id " + std::to_string(rid) + " is invalid");
    return it->second;
}

QNetworkRequest requestFor(const std::string& url) {
    QNetworkRequest req(QUrl(QString::fromStdString(url)));
    req.setHeader(QNetworkRequest::UserAgentHeader,
                  QStringLiteral("%1/%2").arg(AppIdentity::packageName, AppIdentity::version));
    // Redirects are followed unless they would go from https down to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return req;
}

// Gives 0 when no HTTP answer arrived, because the missing attribute converts to 0. The callers
// use that to tell a connection failure from an error status sent by the server.
int httpStatus(QNetworkReply* reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Answers null when there is nothing newer, or a handle whose rid the other operations take.
// Errors before the request is sent are thrown and turned into an answer by asyncOp; later ones go
// through done.
void check(PluginCall& call, Done done) {
    const std::string url =
        update::expandEndpoint(endpoint(), update::updateTarget(), update::updateArch(), AppIdentity::version);
    // Tested on the expanded address, since that is the one actually requested.
    if (!update::transportAllowed(url)) throw CommandError("update endpoint is not allowed: " + url);
    QNetworkRequest req = requestFor(url);
    req.setRawHeader("Accept", "application/json");
    // Applied after the defaults, so a header of the same name from the page replaces the one set
    // above. Values that are not strings are skipped.
    if (auto h = call.args.find("headers"); h != call.args.end() && h->is_object())
        for (auto it = h->begin(); it != h->end(); ++it)
            if (it.value().is_string())
                req.setRawHeader(QByteArray::fromStdString(it.key()),
                                 QByteArray::fromStdString(it.value().get<std::string>()));
    int timeout = kDefaultCheckTimeoutMs;
    // Zero, negative and non-numeric values keep the default; a fraction is cut off, so 2500.9
    // becomes 2500 ms.
    if (auto t = call.args.find("timeout"); t != call.args.end() && t->is_number() && t->get<double>() > 0)
        timeout = static_cast<int>(t->get<double>());

    QNetworkReply* reply = state().network->get(req);
    auto timedOut = std::make_shared<bool>(false);
    // The reply is the timer's context, so a reply deleted earlier takes the pending timeout with
    // it.
    QTimer::singleShot(timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, timedOut, timeout, done] {
        reply->deleteLater();
        if (*timedOut) return done(false, "update check timed out after " + std::to_string(timeout) + " ms");
        // An HTTP error status also sets the reply's error. Requiring status 0 leaves those
        // answers to the status tests below, which name the code.
        if (reply->error() != QNetworkReply::NoError && httpStatus(reply) == 0)
            return done(false, "update check failed: " + reply->errorString().toStdString());
        const int status = httpStatus(reply);
        if (status == 204) return done(true, nullptr);
        if (status != 200)
            return done(false, "update check failed: the server answered HTTP " + std::to_string(status));
        try {
            update::Release release = update::parseManifest(
                reply->readAll().toStdString(), std::string(update::updateTarget()) + "-" + update::updateArch());
            // An equal or older release is answered like a 204: null, with no entry stored.
            if (update::compareVersions(release.version, AppIdentity::version) <= 0) return done(true, nullptr);
            const int rid = state().nextRid++;
            Json handle = {{"rid", rid},
                           {"version", release.version},
                           {"currentVersion", AppIdentity::version},
                           {"date", release.date.empty() ? Json(nullptr) : Json(release.date)},
                           {"body", release.notes},
                           {"rawJson", release.raw}};
            log::info(kTarget, "update offered: " + release.version);
            // Comes after the handle and the log line because it moves the release they read from.
            state().pending[rid] = Pending{std::move(release), nullptr, false, false};
            done(true, std::move(handle));
        } catch (const std::exception& e) {
            done(false, e.what());
        }
    });
}

// The window may be closed during a download. The pointer is then null and the event is dropped,
// while the download itself goes on.
void sendProgress(const QPointer<QtWindow>& window, int rid, const char* event, Json data) {
    if (window && window->bridge())
        window->bridge()->deliver(kProgressEvent, Json{{"rid", rid}, {"event", event}, {"data", std::move(data)}}, "");
}

void download(int rid, QPointer<QtWindow> window, Done done) {
    Pending& p = pendingOf(rid);
    if (p.busy) throw CommandError("the update is already being downloaded or installed");
    // Cleared before the old file is replaced, so a failed second download cannot leave the entry
    // looking ready to install.
    p.downloaded = false;
    // Taken from the path alone, so a query string does not end up in the file name. A path ending
    // in "app.tar.gz" gives "gz" and a file named like quilmo-update-XXXXXX.gz, with the X's
    // replaced by Qt.
    const QString suffix = QFileInfo(QUrl(QString::fromStdString(p.release.url)).path()).suffix();
    p.file = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/quilmo-update-XXXXXX" +
                                              (suffix.isEmpty() ? QString() : "." + suffix));
    if (!p.file->open()) throw CommandError("download failed: cannot create " + p.file->fileTemplate().toStdString());
    // Set only once the file is open: a throw before this point leaves the entry free for another
    // attempt, as no finished handler would run to clear the flag.
    p.busy = true;

    QNetworkRequest req = requestFor(p.release.url);
    req.setTransferTimeout(kStallTimeoutMs);
    QNetworkReply* reply = state().network->get(req);
    struct Progress {
        bool started = false;
        // Stays -1 when the server sends no length; the page then gets null and the final length
        // comparison is skipped.
        qint64 expected = -1;
        qint64 received = 0;
        bool writeFailed = false;
    };
    auto progress = std::make_shared<Progress>();
    // Runs its body once. Both handlers call it, so an empty download still sends "Started" before
    // "Finished".
    auto start = [reply, progress, window, rid] {
        if (progress->started) return;
        progress->started = true;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) progress->expected = length.toLongLong();
        sendProgress(window, rid, "Started",
                     Json{{"contentLength", progress->expected >= 0 ? Json(progress->expected) : Json(nullptr)}});
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, progress, window, rid, start] {
        // The body of an error answer is not written to the file; the finished handler reports the
        // status.
        if (httpStatus(reply) != 200) return;
        start();
        // Looked up again for each chunk instead of keeping a reference, because the entry could
        // be gone by the time data arrives.
        Pending* p = nullptr;
        if (auto it = state().pending.find(rid); it != state().pending.end()) p = &it->second;
        const QByteArray chunk = reply->readAll();
        if (!p || !p->file || p->file->write(chunk) != chunk.size()) {
            // Set before the abort, which runs the finished handler at once. That handler tests
            // this flag first, so the page hears about the file and not about a cancelled request.
            progress->writeFailed = true;
            reply->abort();
            return;
        }
        progress->received += chunk.size();
        sendProgress(window, rid, "Progress", Json{{"chunkLength", chunk.size()}});
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, progress, window, rid, done, start] {
        reply->deleteLater();
        auto it = state().pending.find(rid);
        if (it == state().pending.end()) return done(false, "resource id " + std::to_string(rid) + " is invalid");
        Pending& p = it->second;
        // Cleared ahead of every outcome, so a failure allows a retry and a success lets
        // download_and_install go straight on to install.
        p.busy = false;
        auto fail = [&](const std::string& why) {
            p.file.reset();
            log::warn(kTarget, why);
            done(false, why);
        };
        if (progress->writeFailed) return fail("download failed: the file could not be written");
        const int status = httpStatus(reply);
        if (reply->error() != QNetworkReply::NoError && status == 200)
            return fail("download failed after " + std::to_string(progress->received) +
                        " bytes: " + reply->errorString().toStdString());
        if (status != 200) {
            if (status == 0) return fail("download failed: " + reply->errorString().toStdString());
            return fail("download failed: the server answered HTTP " + std::to_string(status));
        }
        start();
        // Takes bytes that no readyRead handler has consumed, so the length comparison below
        // counts the whole body.
        const QByteArray rest = reply->readAll();
        if (!rest.isEmpty()) {
            if (p.file->write(rest) != rest.size()) return fail("download failed: the file could not be written");
            progress->received += rest.size();
            sendProgress(window, rid, "Progress", Json{{"chunkLength", rest.size()}});
        }
        // Catches a short body that came without a network error: with 1000 bytes announced and
        // 900 received, the download fails with "900 of 1000 bytes".
        if (progress->expected >= 0 && progress->received != progress->expected)
            return fail("download failed: the connection ended after " + std::to_string(progress->received) + " of " +
                        std::to_string(progress->expected) + " bytes");
        // Buffered data can still fail to reach the disk, so this is tested before the file counts
        // as downloaded.
        if (!p.file->flush()) return fail("download failed: the file could not be written");
        // Closing keeps the temporary file on disk. Install later opens it by name, and it is
        // removed when its owner is destroyed.
        p.file->close();
        p.downloaded = true;
        sendProgress(window, rid, "Finished", nullptr);
        done(true, nullptr);
    });
}

void install(QtApp& app, int rid, Done done) {
    Pending& p = pendingOf(rid);
    if (p.busy) throw CommandError("the update is already being downloaded or installed");
    if (!p.downloaded || !p.file) throw CommandError("the update was not downloaded");
    p.busy = true;
    // Copied here so that the worker needs nothing from the pending map, which belongs to the main
    // thread.
    const std::string file = p.file->fileName().toStdString();
    const std::string signature = p.release.signature;
    const std::string version = p.release.version;
    const std::string exe = QApplication::applicationFilePath().toStdString();
    // Verification and unpacking read the whole file: off the main thread.
    QThreadPool::globalInstance()->start([&app, rid, file, signature, version, exe, done] {
        bool ok = true;
        bool signatureRefused = false;
        std::string error;
        update::AfterApply after = update::AfterApply::Relaunch;
        try {
            // Throws when the signature does not hold, so applyUpdate is not reached with a
            // refused file.
            update::verifyFile(file, signature, PluginConfig::updaterPubkey());
            after = update::applyUpdate(file, exe);
        } catch (const update::SignatureError& e) {
            ok = false;
            signatureRefused = true;
            error = e.what();
        } catch (const std::exception& e) {
            ok = false;
            error = e.what();
        }
        app.runOnMain([&app, rid, ok, signatureRefused, error, version, after, done] {
            auto it = state().pending.find(rid);
            if (it != state().pending.end()) {
                it->second.busy = false;
                // A refused file is thrown away; a retry downloads it again.
                if (!ok && signatureRefused) {
                    it->second.file.reset();
                    it->second.downloaded = false;
                }
                // Also deletes the temporary file, so it must wait until applyUpdate has finished
                // with it.
                if (ok) state().pending.erase(it);
            }
            if (!ok) {
                log::error(kTarget, "update " + version + " not installed: " + error);
                return done(false, error);
            }
            log::info(kTarget, "update " + version + " installed");
            // The page is answered before the application is told to exit.
            done(true, nullptr);
            if (after == update::AfterApply::ExitNow) app.exit(0);
        });
    });
}

// Runs an operation body whose failure before any asynchronous work is a thrown error.
PluginOp asyncOp(std::function<void(PluginCall&, Done)> body) {
    // Covers only what the body throws before it returns. Reply handlers and the worker run later,
    // outside this try, and must report through done themselves.
    return [body = std::move(body)](PluginCall& call, Done done) {
        try {
            body(call, done);
        } catch (const std::exception& e) {
            done(false, e.what());
        }
    };
}

#ifndef NDEBUG
// The demo's stand-in has a certificate made for the run, which the run command makes the web view accept
// by its key; a debug build's updater accepts the same key, and no other untrusted certificate.
void trustTheEnginesKeys(QNetworkAccessManager& network) {
    const std::vector<std::string> keys =
        update::trustedKeyHashes(qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").toStdString());
    // Without keys no handler is connected, and certificate errors fail the request as usual.
    if (keys.empty()) return;
    QObject::connect(
        &network, &QNetworkAccessManager::sslErrors, &network,
        [keys](QNetworkReply* reply, const QList<QSslError>& errors) {
            const QSslCertificate peer = reply->sslConfiguration().peerCertificate();
            if (peer.isNull()) return;
            // Base64 of the SHA-256 of the DER public key, the form the listed keys are compared
            // in.
            const std::string hash =
                QCryptographicHash::hash(peer.publicKey().toDer(), QCryptographicHash::Sha256).toBase64().toStdString();
            if (std::find(keys.begin(), keys.end(), hash) != keys.end()) reply->ignoreSslErrors(errors);
        });
}
#endif

}  // namespace

void registerUpdaterPlugin(QtApp& app) {
    // Registering again keeps the existing network manager and does not connect the certificate
    // handler twice.
    if (!state().network) {
        state().network = new QNetworkAccessManager(&app);
#ifndef NDEBUG
        trustTheEnginesKeys(*state().network);
#endif
    }
    PluginRegistry& r = app.plugins();
    r.addOp("updater", "check", asyncOp([](PluginCall& c, Done done) { check(c, std::move(done)); }));
    r.addOp("updater", "download", asyncOp([](PluginCall& c, Done done) {
                download(ridOf(c.args), QPointer<QtWindow>(c.caller), std::move(done));
            }));
    r.addOp("updater", "install",
            asyncOp([&app](PluginCall& c, Done done) { install(app, ridOf(c.args), std::move(done)); }));
    r.addOp("updater", "download_and_install", asyncOp([&app](PluginCall& c, Done done) {
                const int rid = ridOf(c.args);
                download(rid, QPointer<QtWindow>(c.caller), [&app, rid, done](bool ok, Json value) {
                    if (!ok) return done(false, std::move(value));
                    // This runs from the download's finished handler, outside asyncOp's try, so
                    // errors thrown by install need their own catch. They are thrown before the
                    // worker starts, so done is not called twice.
                    try {
                        install(app, rid, done);
                    } catch (const std::exception& e) {
                        done(false, e.what());
                    }
                });
            }));
}

void registerAutostartPlugin(QtApp& app) {
    PluginRegistry& r = app.plugins();
    // Rethrows any standard exception as a CommandError with the same text, so the three
    // operations fail in one way.
    auto guarded = [](std::function<Json()> body) {
        return syncOp([body = std::move(body)](PluginCall&) {
            try {
                return body();
            } catch (const std::exception& e) {
                throw CommandError(e.what());
            }
        });
    };
    r.addOp("autostart", "enable", guarded([] {
                enableAutostart(QApplication::applicationFilePath().toStdString());
                return Json(nullptr);
            }));
    r.addOp("autostart", "disable", guarded([] {
                disableAutostart();
                return Json(nullptr);
            }));
    r.addOp("autostart", "is_enabled", guarded([] { return Json(autostartEnabled()); }));
}

}  // namespace qlm
