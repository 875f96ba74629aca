#include "window_ops.h"

#include "command_table.h"

namespace qlm {

void showMainWindow(AppHandle& app) {
    WindowHandle* w = app.window("main");
    if (!w) return;
    w->unminimize();
    w->show();
    w->setFocus();
}

bool handleWindowEvent(WindowHandle& window, WindowEventKind kind) {
    if (kind != WindowEventKind::CloseRequested) return false;
    window.hide();
    return true;
}

void registerWindowCommands(CommandTable& table) {
    table.add("show_main_window", RunsOn::MainThread, [](const Json&, CommandContext& ctx) {
        showMainWindow(*ctx.app);
        return Json(nullptr);
    });
    table.add("main_window_seen", RunsOn::MainThread, [](const Json&, CommandContext& ctx) {
        WindowHandle* w = ctx.app->window("main");
        return Json(w && w->isVisible() && !w->isMinimized());
    });
}

}  // namespace qlm
