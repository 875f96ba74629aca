/*
 * Turns named credential operations into asynchronous QtKeychain jobs. Each request that passes
 * the argument checks creates one job, whose finished handler translates the job's error into a
 * Result and hands it to the caller's callback. runCredentialOp sits on top: it answers bad
 * arguments before it returns, and passes on the other outcomes as JSON when the job finishes.
 */
#include "credential_store.h"

#include <qt6keychain/keychain.h>

#include "log.h"

namespace qlm {

namespace {

constexpr const char* kTarget = "quilmo_desktop_lib::credentials";

// The store's own file fallback would keep the secret in the clear: it stays off.
template <typename JobT>
JobT* newJob(const std::string& service, const std::string& name) {
    auto* job = new JobT(QString::fromStdString(service));
    // The job deletes itself after it has finished, so no one frees it and its pointer must not be
    // kept beyond the finished handler.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(QString::fromStdString(name));
    return job;
}

// Call this from within the finished handler, while the job and its error text still exist.
CredentialStore::Result failure(const char* what, QKeychain::Job* job) {
    CredentialStore::Result r;
    r.error = std::string("credential store ") + what + " failed: " + job->errorString().toStdString();
    return r;
}

}  // namespace

CredentialStore::CredentialStore(std::string service) : service_(std::move(service)) {}

void CredentialStore::read(const std::string& name, Done done) const {
    auto* job = newJob<QKeychain::ReadPasswordJob>(service_, name);
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
        auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
        Result r;
        if (j->error() == QKeychain::NoError) {
            r.ok = true;
            const QByteArray bytes = read->binaryData();
            // The explicit size keeps zero bytes inside the secret, which a plain C string would
            // cut short.
            r.value = std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
        } else if (j->error() == QKeychain::EntryNotFound) {
            // A missing entry is a success without a value. It is answered as null, which keeps it
            // apart from a stored empty secret, answered as "".
            r.ok = true;
        } else {
            r = failure("read", j);
        }
        done(std::move(r));
    });
    // Started only after the handler is connected, so the finished signal cannot be missed.
    job->start();
}

void CredentialStore::write(const std::string& name, const std::string& value, Done done) const {
    auto* job = newJob<QKeychain::WritePasswordJob>(service_, name);
    // Stored as bytes to match read, which takes binaryData back.
    job->setBinaryData(QByteArray(value.data(), static_cast<qsizetype>(value.size())));
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
        Result r;
        if (j->error() == QKeychain::NoError)
            r.ok = true;
        else
            r = failure("write", j);
        done(std::move(r));
    });
    job->start();
}

void CredentialStore::remove(const std::string& name, Done done) const {
    auto* job = newJob<QKeychain::DeletePasswordJob>(service_, name);
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
        Result r;
        // The entry being gone is the wanted outcome, so EntryNotFound counts as success here.
        if (j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound)
            r.ok = true;
        else
            r = failure("delete", j);
        done(std::move(r));
    });
    job->start();
}

void runCredentialOp(const CredentialStore& store, const std::string& op, const Json& args,
                     std::function<void(bool ok, Json value)> done) {
    const auto name = args.find("name");
    // An empty name is refused just like a missing one or one that is not a string.
    if (name == args.end() || !name->is_string() || name->get<std::string>().empty()) {
        done(false, Json("missing string argument name"));
        return;
    }
    const std::string key = name->get<std::string>();
    // Captures copies, because it runs after this function has returned. The log line carries the
    // operation, the name and the error, but not the value.
    auto answer = [done, op, key](CredentialStore::Result r) {
        if (!r.ok) {
            log::warn(kTarget, r.error + " (" + op + " " + key + ")");
            done(false, Json(r.error));
            return;
        }
        // Only read fills in `value`, so "set" and "delete" answer null here.
        done(true, r.value ? Json(*r.value) : Json(nullptr));
    };
    if (op == "get") {
        store.read(key, answer);
    } else if (op == "set") {
        const auto value = args.find("value");
        if (value == args.end() || !value->is_string()) {
            done(false, Json("missing string argument value"));
            return;
        }
        store.write(key, value->get<std::string>(), answer);
    } else if (op == "delete") {
        store.remove(key, answer);
    } else {
        done(false, Json("plugin credentials has no operation " + op));
    }
}

}  // namespace qlm
