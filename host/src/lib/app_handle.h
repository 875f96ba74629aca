#pragma once
#include <functional>
#include <optional>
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

// What the host's behaviour needs of one window; the Qt layer implements it, tests fake it.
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
    // Minimum inner size in logical pixels.
    virtual void setMinSize(Size size) = 0;
    // Work area of the monitor the window is on, in physical pixels, and its scale factor.
    virtual std::optional<Rect> monitorWorkArea() const = 0;
    virtual double scaleFactor() const = 0;
    // Native handle for OS probes (HWND on Windows, X11 window id on Linux); 0 when none.
    virtual std::uintptr_t nativeId() const = 0;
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
};

}  // namespace qlm
