#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "json.h"

namespace qlm {

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// A size in physical (device) pixels.
struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

// The monitor a window is on, as the window system describes it.
struct MonitorInfo {
    std::optional<std::string> name;
    // The monitor minus the taskbar and docked bars, physical pixels.
    PhysicalSize workArea;
    // 1.0 at 96 DPI.
    double scaleFactor = 1.0;
};

// What the host's behaviour needs of one window; the Qt layer implements it, tests fake it.
// Any operation may fail by throwing std::exception; callers decide whether a failure matters.
// The operations with a body are ones a window system may lack: there they fail.
class WindowHandle {
public:
    virtual ~WindowHandle() = default;
    virtual std::string label() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void unminimize() = 0;
    virtual void setFocus() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isMaximized() const = 0;
    virtual void maximize() { unsupported("maximize"); }
    virtual void minimize() { unsupported("minimize"); }
    virtual void setAlwaysOnTop(bool) { unsupported("set_always_on_top"); }
    // Outer size, and the size to set (client area; the same for a frameless window).
    virtual PhysicalSize outerSize() const { unsupported("outer_size"); }
    virtual void setSize(PhysicalSize) { unsupported("set_size"); }
    // Minimum inner size in logical pixels.
    virtual void setMinSize(Size size) = 0;
    // The monitor the window is on; nullopt when it is on none.
    virtual std::optional<MonitorInfo> currentMonitor() const { unsupported("current_monitor"); }
    virtual double scaleFactor() const = 0;
    // Native handle for OS probes (HWND on Windows, X11 window id on Linux); 0 when none.
    virtual std::uintptr_t nativeId() const = 0;

protected:
    [[noreturn]] static void unsupported(const char* op) {
        throw std::runtime_error(std::string(op) + " is not supported by this window");
    }
};

// What the host's behaviour needs of the running application.
class AppHandle {
public:
    virtual ~AppHandle() = default;
    // Emits an event to every window (toast windows included).
    virtual void emitAll(const std::string& event, const Json& payload) = 0;
    virtual WindowHandle* window(const std::string& label) = 0;
    virtual std::vector<WindowHandle*> windows() = 0;
    // Ends the process with this exit code (after the event loop unwinds).
    virtual void exit(int code) = 0;
    // Runs `fn` on the main thread (from any thread).
    virtual void runOnMain(std::function<void()> fn) = 0;
    // Whether the desktop shows a tray now: many show none (or lose it when its panel ends), and a window
    // hidden "to the tray" there could never be had back.
    virtual bool trayAvailable() const = 0;
};

}  // namespace qlm
