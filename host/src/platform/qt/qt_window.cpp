#include "qt_window.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QMoveEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include "bridge_request.h"
#include "capability.h"
#include "host_setup.h"
#include "log.h"
#include "qt_app.h"
#include "window_ops.h"
#include "window_size.h"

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
                    if (log::enabled(log::Level::Debug)) {
                        const char* name = QMetaEnum::fromType<QWebEnginePage::Feature>().valueToKey(feature);
                        log::debug("quilmo_desktop_lib",
                                   std::string("permission asked: ") + (name ? name : "unknown feature") + " by " +
                                       origin.toString().toStdString() + ": " + (allowed ? "granted" : "denied"));
                    }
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

QUrl pageAddress(const std::string& label, const QString& path) {
    QUrl address(QStringLiteral("app://localhost") + (path.startsWith('/') ? path : "/" + path));
    // The page reads its window's label from its address before any of its own scripts run (the main
    // window's is the default). Only the page's idea of itself: what a window may call is decided here,
    // by the label the host gave it. A label the requested address carries itself would be read first, so
    // it goes, however its name is encoded.
    const QByteArray key = "qlmWindow";
    QByteArrayList items;
    for (const QByteArray& item : address.query(QUrl::FullyEncoded).toUtf8().split('&')) {
        const qsizetype eq = item.indexOf('=');
        const QByteArray name = eq < 0 ? item : item.left(eq);
        if (!item.isEmpty() && QByteArray::fromPercentEncoding(name) != key) items << item;
    }
    if (label != "main") items << key + '=' + QByteArray::fromStdString(label).toPercentEncoding();
    address.setQuery(items.isEmpty() ? QString() : QString::fromUtf8(items.join('&')), QUrl::StrictMode);
    return address;
}

QtWindow::QtWindow(QtApp& app, const WindowConfig& config, const QString& url) : app_(app), config_(config) {
    setObjectName(QString::fromStdString(config.label));
    setWindowTitle(QString::fromStdString(config.title));
    Qt::WindowFlags flags = Qt::Window;
    if (!config.decorations) flags |= Qt::FramelessWindowHint;
    if (config.alwaysOnTop) flags |= Qt::WindowStaysOnTopHint;
    if (config.skipTaskbar) flags |= Qt::Tool;
    setWindowFlags(flags);
    // The configured sizes are for a large screen; on a smaller work area the window opens fitted to it, the
    // way the set-up step later fits the minimum size, so no edge starts off the screen.
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect area = primary ? primary->availableGeometry() : QRect();
    const Rect placed = primary && config.resizable
                            ? firstPlacement({static_cast<double>(config.width), static_cast<double>(config.height)},
                                             {area.x(), area.y(), area.width(), area.height()})
                            : Rect{0, 0, config.width, config.height};
    resize(placed.width, placed.height);
    if (config.minWidth > 0)
        setMinimumSize(std::min(config.minWidth, placed.width), std::min(config.minHeight, placed.height));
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

    // window.open from a page (a knowledge answer's source, say): a web address goes to the system's browser
    // as a link the opener script diverts would; the application never opens a window of its own for it.
    connect(view_->page(), &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) { openRequestedWindow(request.requestedUrl()); });

    view_->setUrl(pageAddress(config.label, url));

    if (config.centered && primary) {
        if (config.resizable)
            move(placed.x, placed.y);
        else
            move(area.center() - QPoint(config.width / 2, config.height / 2));
    }
}

void QtWindow::openRequestedWindow(const QUrl& url) {
    const std::string text = url.toString(QUrl::FullyEncoded).toStdString();
    const bool allowed = Capability::allows(config_.label, showsOwnPage(), "opener", "open_url") &&
                         Capability::newWindowUrlAllowed(text);
    // Only the scheme: the rest of a refused address may be anything a page put there.
    const std::string scheme = url.scheme().toStdString();
    if (!allowed) {
        if (log::enabled(log::Level::Warn))
            log::warn("quilmo_desktop_lib", "window_open_refused: scheme " + (scheme.empty() ? "(none)" : scheme) +
                                                " from window " + config_.label);
        return;
    }
    try {
        openUrlInSystem(text);
    } catch (const std::exception& e) {
        if (log::enabled(log::Level::Warn))
            log::warn("quilmo_desktop_lib", std::string("window_open_failed: ") + e.what());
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
void QtWindow::unmaximize() {
    // showNormal() would also bring back a window the user minimised (the sign-in page asks this as it
    // mounts, which may come after a minimise) and show one hidden to the tray.
    if (QWidget::isMaximized()) setWindowState(windowState() & ~Qt::WindowMaximized);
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
void QtWindow::maximize() {
    showMaximized();
}
void QtWindow::minimize() {
    showMinimized();
}
void QtWindow::setAlwaysOnTop(bool on) {
    // On the native window: changing the widget's flags would re-create and hide it.
    QWindow* w = windowHandle();
    if (!w) throw std::runtime_error("the window has no native window");
    w->setFlag(Qt::WindowStaysOnTopHint, on);
}
PhysicalSize QtWindow::outerSize() const {
    const QSize s = frameGeometry().size() * devicePixelRatioF();
    return {static_cast<std::uint32_t>(std::max(0, s.width())), static_cast<std::uint32_t>(std::max(0, s.height()))};
}
void QtWindow::setSize(PhysicalSize size) {
    const double f = devicePixelRatioF();
    resize(static_cast<int>(std::lround(size.width / f)), static_cast<int>(std::lround(size.height / f)));
}
void QtWindow::setMinSize(Size size) {
    // Whole logical pixels, rounded down so that the window still fits the work area it was fitted to.
    setMinimumSize(static_cast<int>(std::floor(size.width)), static_cast<int>(std::floor(size.height)));
}
std::optional<MonitorInfo> QtWindow::currentMonitor() const {
    QScreen* s = screen();
    if (!s) return std::nullopt;
    const QRect a = s->availableGeometry();
    const double f = s->devicePixelRatio();
    MonitorInfo m;
    if (!s->name().isEmpty()) m.name = s->name().toStdString();
    m.workArea = {static_cast<std::uint32_t>(std::lround(a.width() * f)),
                  static_cast<std::uint32_t>(std::lround(a.height() * f))};
    m.scaleFactor = f;
    return m;
}
double QtWindow::scaleFactor() const {
    return screen() ? screen()->devicePixelRatio() : 1.0;
}
std::uintptr_t QtWindow::nativeId() const {
    // The native window is re-created after a cancelled close, and the widget's own cached id goes stale
    // then; the window handle always has the current one.
    if (QWindow* w = windowHandle(); w && w->handle()) return static_cast<std::uintptr_t>(w->winId());
    return 0;
}

void QtWindow::closeEvent(QCloseEvent* event) {
    if (handleWindowEvent(app_, *this, WindowEventKind::CloseRequested)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void QtWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Only moves the window system reports: Qt also replays the initial placement when a window is first
    // shown, which is no move of the user's.
    if (event->spontaneous()) handleWindowEvent(app_, *this, WindowEventKind::Moved);
}

void QtWindow::watchScreen() {
    QWindow* w = windowHandle();
    if (!w || watchedHandle_ == w) return;
    watchedHandle_ = w;
    // Another monitor, or a new scale factor on this one, changes what the minimum size should be.
    connect(w, &QWindow::screenChanged, this, [this](QScreen* screen) {
        handleWindowEvent(app_, *this, WindowEventKind::ScaleFactorChanged);
        QObject::disconnect(screenDpiConnection_);
        if (screen)
            screenDpiConnection_ = connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] {
                handleWindowEvent(app_, *this, WindowEventKind::ScaleFactorChanged);
            });
    });
}

bool QtWindow::event(QEvent* event) {
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) watchScreen();
    // Only this window's page hears its own focus changes.
    if (event->type() == QEvent::ActivationChange && bridge_)
        bridge_->deliver("window://focus-changed", Json{{"focused", isActiveWindow()}}, "");
    return QWidget::event(event);
}

Bridge::Bridge(QtApp& app, QtWindow& window) : QObject(&window), app_(app), window_(window) {}

void Bridge::call(const QString& request) {
    // A page script may send anything here: a refused envelope is answered when its id can be read, and
    // nothing of it may end the host.
    const QByteArray text = request.toUtf8();
    BridgeParse parsed = parseBridgeRequest(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (!parsed.request) {
        if (parsed.id) answer(*parsed.id, false, Json(parsed.error));
        return;
    }
    BridgeRequest& req = *parsed.request;
    try {
        app_.dispatch(window_, req.id, req.name, std::move(req.args));
    } catch (const std::exception& e) {
        answer(req.id, false, Json(std::string("invalid request: ") + e.what()));
    }
}

void Bridge::answer(int id, bool ok, const Json& valueOrError) {
    Json reply = {{"id", id}, {"ok", ok}};
    if (ok) {
        reply["value"] = valueOrError;
        encodeBridgeBytes(reply["value"]);
    } else {
        reply["error"] = valueOrError.is_string() ? valueOrError : Json(valueOrError.dump());
    }
    emit this->reply(QString::fromStdString(reply.dump()));
}

void Bridge::deliver(const std::string& name, const Json& payload, const std::string& source) {
    Json e = {{"event", name}, {"payload", payload}, {"source", source.empty() ? Json(nullptr) : Json(source)}};
    emit event(QString::fromStdString(e.dump()));
}

}  // namespace qlm
