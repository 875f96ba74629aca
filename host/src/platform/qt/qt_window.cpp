#include "qt_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include "qt_app.h"
#include "window_ops.h"

namespace qlm {

namespace {
// Grants microphone capture to the application's own pages and refuses every other capture request.
class AppPage : public QWebEnginePage {
public:
    explicit AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                    const bool own = origin.scheme() == QLatin1String("app");
                    const bool allowed = own && feature == QWebEnginePage::MediaAudioCapture;
                    setFeaturePermission(
                        origin, feature,
                        allowed ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
                });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        // The application's views only ever show the application's own pages.
        return !isMainFrame || url.scheme() == QLatin1String("app");
    }
};
}  // namespace

QtWindow::QtWindow(QtApp& app, const WindowConfig& config, const QString& url) : app_(app), config_(config) {
    setObjectName(QString::fromStdString(config.label));
    setWindowTitle(QString::fromStdString(config.title));
    Qt::WindowFlags flags = Qt::Window;
    if (!config.decorations) flags |= Qt::FramelessWindowHint;
    if (config.alwaysOnTop) flags |= Qt::WindowStaysOnTopHint;
    if (config.skipTaskbar) flags |= Qt::Tool;
    setWindowFlags(flags);
    resize(config.width, config.height);
    if (config.minWidth > 0) setMinimumSize(config.minWidth, config.minHeight);
    if (!config.resizable) setFixedSize(config.width, config.height);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new QWebEngineView(this);
    view_->setPage(new AppPage(app.profile(), view_));
    layout->addWidget(view_);

    bridge_ = new Bridge(app, *this);
    channel_ = new QWebChannel(this);
    channel_->registerObject(QStringLiteral("qlmBridge"), bridge_);
    view_->page()->setWebChannel(channel_);

    view_->setUrl(QUrl(QStringLiteral("app://localhost") + (url.startsWith('/') ? url : "/" + url)));

    if (config.centered) {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect area = s->availableGeometry();
            move(area.center() - QPoint(config.width / 2, config.height / 2));
        }
    }
}

bool QtWindow::showsOwnPage() const {
    return view_->page()->url().scheme() == QLatin1String("app");
}

void QtWindow::show() {
    QWidget::show();
}
void QtWindow::hide() {
    QWidget::hide();
}
void QtWindow::unminimize() {
    if (QWidget::isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
}
void QtWindow::setFocus() {
    raise();
    activateWindow();
}
bool QtWindow::isVisible() const {
    return QWidget::isVisible();
}
bool QtWindow::isMinimized() const {
    return QWidget::isMinimized();
}
bool QtWindow::isMaximized() const {
    return QWidget::isMaximized();
}
void QtWindow::setMinSize(Size size) {
    setMinimumSize(static_cast<int>(size.width), static_cast<int>(size.height));
}
std::optional<Rect> QtWindow::monitorWorkArea() const {
    QScreen* s = screen();
    if (!s) return std::nullopt;
    const QRect a = s->availableGeometry();
    const double f = s->devicePixelRatio();
    return Rect{static_cast<int>(a.x() * f), static_cast<int>(a.y() * f), static_cast<int>(a.width() * f),
                static_cast<int>(a.height() * f)};
}
double QtWindow::scaleFactor() const {
    return screen() ? screen()->devicePixelRatio() : 1.0;
}
std::uintptr_t QtWindow::nativeId() const {
    return static_cast<std::uintptr_t>(winId());
}

void QtWindow::closeEvent(QCloseEvent* event) {
    if (handleWindowEvent(*this, WindowEventKind::CloseRequested)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

Bridge::Bridge(QtApp& app, QtWindow& window) : QObject(&window), app_(app), window_(window) {}

void Bridge::call(const QString& request) {
    Json req = Json::parse(request.toStdString(), nullptr, false);
    if (req.is_discarded() || !req.is_object() || !req.contains("id")) return;
    const int id = req.value("id", 0);
    const std::string name = req.value("name", std::string());
    Json args = req.contains("args") ? req["args"] : Json::object();
    app_.dispatch(window_, id, name, args);
}

void Bridge::answer(int id, bool ok, const Json& valueOrError) {
    Json reply = {{"id", id}, {"ok", ok}};
    if (ok)
        reply["value"] = valueOrError;
    else
        reply["error"] = valueOrError.is_string() ? valueOrError : Json(valueOrError.dump());
    emit this->reply(QString::fromStdString(reply.dump()));
}

void Bridge::deliver(const std::string& name, const Json& payload, const std::string& source) {
    Json e = {{"event", name}, {"payload", payload}, {"source", source.empty() ? Json(nullptr) : Json(source)}};
    emit event(QString::fromStdString(e.dump()));
}

}  // namespace qlm
