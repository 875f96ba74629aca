#include "scheme_handler.h"

#include <QIODevice>
#include <QPointer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

#include "asset_table.h"
#include "log.h"

namespace qlm {

namespace {
// How long a style sheet waits for a script's delivery at most: past it, the page draws its frame anyway.
constexpr int kStyleSheetHoldLimitMs = 250;

bool isMime(const ServedAsset& served, const char* type) {
    return served.mime.rfind(type, 0) == 0;
}

// A prepared answer as the engine reads it, on its IO thread, without a copy of its own: the body is shared
// with every other request for the same asset and is never written. `delivered`, when given, runs once:
// when the engine has read the last byte (on its IO thread), or when the request goes without.
class SharedBodyDevice : public QIODevice {
public:
    SharedBodyDevice(std::shared_ptr<const ServedAsset> served, QObject* parent, std::function<void()> delivered = {})
        : QIODevice(parent), served_(std::move(served)), delivered_(std::move(delivered)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~SharedBodyDevice() override { tellDelivered(); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return static_cast<qint64>(served_->body.size()); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = std::clamp<qint64>(size() - pos(), 0, maxSize);
        if (n > 0) std::memcpy(data, served_->body.data() + pos(), static_cast<std::size_t>(n));
        if (pos() + n >= size()) tellDelivered();
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void tellDelivered() {
        if (delivered_ && !told_.exchange(true)) delivered_();
    }
    std::shared_ptr<const ServedAsset> served_;
    std::function<void()> delivered_;
    std::atomic<bool> told_{false};
};

void refuse(QWebEngineUrlRequestJob* job, const char* why) {
    if (log::enabled(log::Level::Debug))
        log::debug("quilmo_desktop_lib",
                   "scheme request refused: " + job->requestUrl().toString().toStdString() + " (" + why + ")");
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}
}  // namespace

SchemeHandler::SchemeHandler(const AssetTable& assets, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(assets) {
    holdLimit_.setSingleShot(true);
    holdLimit_.setInterval(kStyleSheetHoldLimitMs);
    connect(&holdLimit_, &QTimer::timeout, this, [this] { hold_.releaseAll(); });
}

void SchemeHandler::registerScheme() {
    QWebEngineUrlScheme scheme("app");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                    QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (url.host() != QLatin1String("localhost")) {
        refuse(job, "not the application's host");
        return;
    }
    auto served = assets_.serve(url.path().toStdString());
    if (!served) {
        refuse(job, "no such asset");
        return;
    }
    const QByteArray mime = QByteArray::fromStdString(served->mime);
    if (isMime(*served, "text/javascript")) {
        hold_.scriptStarted();
        QPointer<SchemeHandler> self(this);
        job->reply(mime, new SharedBodyDevice(std::move(served), job, [self] {
                       // From the engine's IO thread, or from the job's end on this one.
                       QMetaObject::invokeMethod(
                           self,
                           [self] {
                               if (self) self->hold_.scriptEnded();
                           },
                           Qt::QueuedConnection);
                   }));
        return;
    }
    if (isMime(*served, "text/css")) {
        QPointer<QWebEngineUrlRequestJob> held(job);
        hold_.styleSheet([held, mime, served] {
            if (held) held->reply(mime, new SharedBodyDevice(served, held));
        });
        if (hold_.holding() && !holdLimit_.isActive()) holdLimit_.start();
        return;
    }
    job->reply(mime, new SharedBodyDevice(std::move(served), job));
}

}  // namespace qlm
