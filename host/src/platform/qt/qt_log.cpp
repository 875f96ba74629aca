#include "qt_log.h"

#include <QCoreApplication>

#include <cstdlib>
#include <iostream>

#include "app_config.h"
#include "log.h"
#include "log_platform.h"
#include "log_sinks.h"
#include "qt_app.h"
#include "save_dialog_paths.h"

namespace qlm {

void attachLogPlugin(QtApp& app) {
    try {
        auto file = std::make_shared<log::LogFileSink>(logDirUnder(userDataDir()));
        // Each copy is its own queued task on the main thread, where the windows live; the logging thread
        // never waits for a page.
        auto web = std::make_shared<log::WebViewSink>([&app](Json payload) {
            app.runOnMain([&app, payload = std::move(payload)] { app.emitAll("log://log", payload); });
        });
        log::setMaxLevel(3);
        log::installSinks({file, web});
        // The windows go away with the loop; lines logged after that only reach the file.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [web] { web->setEmit(nullptr); });
    } catch (const std::exception& e) {
        std::cerr << "failed to attach the log plug-in: " << e.what() << std::endl;
        std::exit(101);
    }
    app.plugins().addOp("log", "log", syncOp([](PluginCall& call) {
                            logFromPage(call.args);
                            return Json(nullptr);
                        }));
}

LogCommandEnv logCommandEnv() {
    LogCommandEnv env;
    env.resolveDir = [] { return logDirUnder(userDataDir()); };
    env.openFolder = [](const std::filesystem::path& dir) { openFolderInFileManager(dir); };
    env.savePathGranted = [](const std::string& path) { return saveDialogReturned(path); };
    env.version = AppIdentity::version;
    return env;
}

}  // namespace qlm
