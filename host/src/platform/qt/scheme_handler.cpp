#include "scheme_handler.h"

#include <QIODevice>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <algorithm>
#include <cstring>
#include <memory>

#include "asset_table.h"
#include "log.h"

namespace qlm {

namespace {
// A prepared answer as the engine reads it, on its IO thread, without a copy of its own: the body is shared
// with every other request for the same asset and is never written.
class SharedBodyDevice : public QIODevice {
public:
    SharedBodyDevice(std::shared_ptr<const ServedAsset> served, QObject* parent)
        : QIODevice(parent), served_(std::move(served)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return static_cast<qint64>(served_->body.size()); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = std::clamp<qint64>(size() - pos(), 0, maxSize);
        if (n > 0) std::memcpy(data, served_->body.data() + pos(), static_cast<std::size_t>(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<const ServedAsset> served_;
};

void refuse(QWebEngineUrlRequestJob* job, const char* why) {
    if (log::enabled(log::Level::Debug))
        log::debug("quilmo_desktop_lib",
                   "scheme request refused: " + job->requestUrl().toString().toStdString() + " (" + why + ")");
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}
}  // namespace

SchemeHandler::SchemeHandler(const AssetTable& assets, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(assets) {}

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
    job->reply(mime, new SharedBodyDevice(std::move(served), job));
}

}  // namespace qlm
