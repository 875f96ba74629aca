#include "qt_log.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app_config.h"
#include "log.h"
#include "log_platform.h"
#include "log_sinks.h"
#include "qt_app.h"
#include "save_dialog_paths.h"

namespace qlm {

namespace {

QtMessageHandler previousHandler = nullptr;

// Qt's and the web engine's messages (the pages' console among them, under "js") go into the host's log;
// the terminal keeps seeing them through the handler that was there before.
void frameworkMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    using K = log::FrameworkKind;
    K kind = K::Debug;
    switch (type) {
        case QtDebugMsg:
            kind = K::Debug;
            break;
        case QtInfoMsg:
            kind = K::Info;
            break;
        case QtWarningMsg:
            kind = K::Warning;
            break;
        case QtCriticalMsg:
            kind = K::Critical;
            break;
        case QtFatalMsg:
            kind = K::Fatal;
            break;
    }
    const char* category = context.category;
    const bool named = category && *category && std::strcmp(category, "default") != 0;
    // A message raised while a line is being written reaches the terminal only.
    log::writeFromFramework(kind, named ? category : "qt", text.toStdString());
    if (previousHandler) previousHandler(type, context, text);
}

}  // namespace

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
        log::watchFileSink(file);
        previousHandler = qInstallMessageHandler(frameworkMessage);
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

void addLogEndToEndHooks(QtApp& app) {
    // {text}: a warning of Qt's own, as the framework raises them.
    app.commands().add("e2e_qt_warning", RunsOn::MainThread, [](const Json& args, CommandContext&) {
        qWarning("%s", args.value("text", std::string("e2e warning")).c_str());
        return Json(nullptr);
    });
}

LogCommandEnv logCommandEnv() {
    LogCommandEnv env;
    env.resolveDir = [] { return logDirUnder(userDataDir()); };
    env.openFolder = [](const std::filesystem::path& dir) { openFolderInFileManager(dir); };
    env.savePathGranted = [](const std::string& path) { return saveDialogReturned(path); };
    env.version = AppIdentity::version;
    env.logTrouble = [] { return log::watchedFileTrouble(); };
    return env;
}

}  // namespace qlm
