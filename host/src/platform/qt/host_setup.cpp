/*
 * Wires the host together at start-up through two entry points. registerCommands fills the app's
 * command table from the window, log, deep-link and mic modules, and setupApp runs the start-up
 * steps in order, of which only a failing tray stops the rest.
 */
#include "host_setup.h"

#include <QtGlobal>

#include "app_config.h"
#include "deep_link.h"
#include "log.h"
#include "mic_system.h"
#include "qt_app.h"
#include "qt_log.h"
#include "qt_rendering.h"
#include "window_ops.h"
#include "window_seen.h"
#include "window_size.h"

namespace qlm {

void registerCommands(QtApp& app) {
    CommandTable& t = app.commands();
    t.add("get_log_level", RunsOn::MainThread,
          [](const Json&, CommandContext& ctx) { return Json(logLevelName(ctx.states.logLevel->index.load())); });
    registerWindowCommands(t, isWindowSeenByUser);
    registerLogCommands(t, logCommandEnv());
    registerDeepLinkCommands(t, [] { return deepLinkSchemeRegistered(PluginConfig::deepLinkScheme); });
    registerMicSystemCommands(t, systemMicPlatform());
}

bool setupApp(QtApp& app, std::string& error) {
    if (!createTray(app, error)) return false;
    // An unset or non-numeric variable reads as 0, so the extra commands exist only when it is
    // exactly 1.
    if (qEnvironmentVariableIntValue("QLM_E2E_HOOKS") == 1) {
        addDialogEndToEndHooks(app);
        addLogEndToEndHooks(app);
    }
    setupDeepLinks(app, app.deepLinks(), app.deepLinkPlugin());
    if (log::enabled(log::Level::Info))
        log::info("quilmo_desktop_lib",
                  std::string(AppIdentity::productName) + " " + AppIdentity::version + " started");
    // Chosen before the log was there; a support engineer reads from it why a machine draws as it does.
    if (log::enabled(log::Level::Info) && !webViewDrawingChoice().empty())
        log::info("quilmo_desktop_lib", webViewDrawingChoice());
    // window() gives null when no window holds this label; the step is then skipped and set-up
    // still succeeds.
    if (WindowHandle* main = app.window("main")) applyWindowMinSize(*main);
    return true;
}

}  // namespace qlm
