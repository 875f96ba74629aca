/*
 * Shows, hides and minimises windows in answer to the tray, window events and commands, and
 * reports whether the main window is seen. Window calls that may throw run through attempt one by
 * one, so a failed step does not keep the later ones from being tried. The main window is looked
 * up anew on each call, and its absence is an ordinary case.
 */
#include "window_ops.h"

#include <exception>

#include "command_table.h"
#include "log.h"
#include "window_size.h"

namespace qlm {

namespace {
// Turns a standard exception into false; callers that need a value let the lambda write it to a
// local and use it only on true.
template <typename Fn>
bool attempt(Fn&& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
}  // namespace

void showMainWindow(AppHandle& app) {
    WindowHandle* w = app.window("main");
    if (!w) return;
    attempt([&] { w->show(); });
    attempt([&] {
        if (w->isMinimized()) w->unminimize();
    });
    // On top and back off again: the window comes in front of whatever has the foreground without
    // staying above everything afterwards.
    attempt([&] { w->setAlwaysOnTop(true); });
    // Focus is taken while the window is still on top. A failure here must not skip the next step,
    // or the window would stay above all others.
    attempt([&] { w->setFocus(); });
    attempt([&] { w->setAlwaysOnTop(false); });
    bool maximized = false;
    // A window known to be maximized returns here and is not given an explicit size.
    if (attempt([&] { maximized = w->isMaximized(); }) && maximized) {
        attempt([&] { w->maximize(); });
        return;
    }
    // A size change back and forth makes a web view that was hidden repaint its content.
    PhysicalSize size;
    if (!attempt([&] { size = w->outerSize(); })) return;
    // An 800 by 600 window goes to 800 by 601 and back.
    attempt([&] { w->setSize({size.width, size.height + 1}); });
    attempt([&] { w->setSize(size); });
}

bool handleWindowEvent(AppHandle& app, WindowHandle& window, WindowEventKind kind) {
    switch (kind) {
        case WindowEventKind::CloseRequested:
            if (window.label() == "main" && !app.trayAvailable()) {
                if (log::enabled(log::Level::Info)) log::info("quilmo_desktop_lib", "app_window_minimized_no_tray");
                attempt([&] { window.minimize(); });
                return true;
            }
            if (log::enabled(log::Level::Info)) log::info("quilmo_desktop_lib", "app_window_hidden_to_tray");
            attempt([&] { window.hide(); });
            // The close stays cancelled even when hiding failed.
            return true;
        case WindowEventKind::Moved:
        case WindowEventKind::ScaleFactorChanged:
            if (window.label() == "main")
                if (WindowHandle* main = app.window("main")) applyWindowMinSize(*main);
            return false;
        case WindowEventKind::Other:
            return false;
    }
    return false;
}

void trayLost(AppHandle& app) {
    WindowHandle* w = app.window("main");
    bool hidden = false;
    // A window that is missing, already visible or cannot be asked is left as it is.
    if (!w || !attempt([&] { hidden = !w->isVisible(); }) || !hidden) return;
    if (log::enabled(log::Level::Info)) log::info("quilmo_desktop_lib", "app_window_shown_tray_lost");
    attempt([&] { w->show(); });
    attempt([&] { w->minimize(); });
}

bool mainWindowSeen(AppHandle& app, const WindowSeenProbe& probe) {
    WindowHandle* w = app.window("main");
    if (!w || !probe) return false;
    std::uintptr_t handle = 0;
    // A handle of 0 means no native window, so the probe is not called.
    if (!attempt([&] { handle = w->nativeId(); }) || handle == 0) return false;
    return probe(handle);
}

void registerWindowCommands(CommandTable& table, WindowSeenProbe probe) {
    table.add("show_main_window", RunsOn::MainThread, [](const Json&, CommandContext& ctx) {
        showMainWindow(*ctx.app);
        return Json(nullptr);
    });
    // The command keeps its own probe; an empty one makes the answer false.
    table.add("main_window_seen", RunsOn::MainThread, [probe = std::move(probe)](const Json&, CommandContext& ctx) {
        return Json(mainWindowSeen(*ctx.app, probe));
    });
}

}  // namespace qlm
