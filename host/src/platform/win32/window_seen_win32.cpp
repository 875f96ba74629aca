/*
 * Answers the window questions of WindowSeenQueries with Win32 and DWM calls. isWindowSeenByUser
 * refuses a null handle, wraps any other in a short-lived query object and leaves the verdict to
 * decideWindowSeen, so nothing is cached between calls.
 */
#include <dwmapi.h>
#include <windows.h>

#include "window_seen.h"

namespace qlm {

namespace {

class Win32WindowQueries : public WindowSeenQueries {
public:
    explicit Win32WindowQueries(HWND hwnd) : hwnd_(hwnd) {}

    bool visible() override { return IsWindowVisible(hwnd_) != FALSE; }
    bool minimized() override { return IsIconic(hwnd_) != FALSE; }
    std::optional<bool> cloaked() override {
        DWORD value = 0;
        // A failed call becomes nullopt, which decideWindowSeen takes as not cloaked.
        if (FAILED(DwmGetWindowAttribute(hwnd_, DWMWA_CLOAKED, &value, sizeof value))) return std::nullopt;
        return value != 0;
    }
    bool foreground() override { return GetForegroundWindow() == hwnd_; }
    std::optional<ScreenRect> rect() override {
        RECT r;
        if (!GetWindowRect(hwnd_, &r)) return std::nullopt;
        return ScreenRect{r.left, r.top, r.right, r.bottom};
    }
    std::uint32_t dpi() override { return GetDpiForWindow(hwnd_); }
    bool hitsWindow(ScreenPoint p) override {
        HWND hit = WindowFromPoint(POINT{p.x, p.y});
        // The point may hit a child window, so the hit is raised to its root before it is
        // compared.
        return hit != nullptr && GetAncestor(hit, GA_ROOT) == hwnd_;
    }

private:
    HWND hwnd_;
};

}  // namespace

bool isWindowSeenByUser(std::uintptr_t nativeHandle) {
    HWND hwnd = reinterpret_cast<HWND>(nativeHandle);
    if (!hwnd) return false;
    Win32WindowQueries queries(hwnd);
    return decideWindowSeen(queries);
}

}  // namespace qlm
