#include <QGuiApplication>
#include <QWindow>

#include "window_seen.h"

namespace qlm {

namespace {

// The window system's answers for one of the application's own top-level windows. Coordinates stay in
// Qt's logical pixels, so the DPI reported is the reference 96 and the probe offsets are logical too.
class QtWindowQueries : public WindowSeenQueries {
public:
    explicit QtWindowQueries(QWindow& window) : window_(window) {}

    bool visible() override { return window_.isVisible(); }
    bool minimized() override { return (window_.windowStates() & Qt::WindowMinimized) != 0; }
    // X11 and Wayland have no cloaking that an application can query.
    std::optional<bool> cloaked() override { return std::nullopt; }
    bool foreground() override { return window_.isActive(); }
    std::optional<ScreenRect> rect() override {
        const QRect g = window_.frameGeometry();
        if (!g.isValid()) return std::nullopt;
        // Right and bottom exclusive, like the probe arithmetic expects.
        return ScreenRect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
    }
    std::uint32_t dpi() override { return 96; }
    // The platform answers with the topmost of the application's windows at that point (none when
    // another program's window or nothing of ours is there).
    bool hitsWindow(ScreenPoint p) override { return QGuiApplication::topLevelAt(QPoint(p.x, p.y)) == &window_; }

private:
    QWindow& window_;
};

QWindow* ownWindow(std::uintptr_t handle) {
    if (!qGuiApp) return nullptr;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->handle() && static_cast<std::uintptr_t>(w->winId()) == handle) return w;
    return nullptr;
}

}  // namespace

bool isWindowSeenByUser(std::uintptr_t nativeHandle) {
    QWindow* window = ownWindow(nativeHandle);
    if (!window) return false;
    QtWindowQueries queries(*window);
    return decideWindowSeen(queries);
}

}  // namespace qlm
