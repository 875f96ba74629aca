#include "scheme_handler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "asset_table.h"
#include "log.h"

namespace qlm {

SchemeHandler::SchemeHandler(const AssetTable& assets, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(assets) {}

void SchemeHandler::registerScheme() {
    QWebEngineUrlScheme scheme("app");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                    QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

namespace {
void refuse(QWebEngineUrlRequestJob* job, const char* why) {
    if (log::enabled(log::Level::Debug))
        log::debug("quilmo_desktop_lib",
                   "scheme request refused: " + job->requestUrl().toString().toStdString() + " (" + why + ")");
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}
}  // namespace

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
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray(served->body.data(), static_cast<qsizetype>(served->body.size())));
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArray::fromStdString(served->mime), buffer);
}

}  // namespace qlm
