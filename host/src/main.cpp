#include <QApplication>
#include <QIcon>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#ifdef __unix__
#include <unistd.h>
extern char** environ;
#endif

#include "app_config.h"
#include "asset_table.h"
#include "deep_link.h"
#include "engine_memory.h"
#include "host_setup.h"
#include "qt_app.h"
#include "qt_rendering.h"
#include "qt_translations.h"
#include "relaunch.h"
#include "scheme_handler.h"
#include "single_instance.h"
#include "start_environment.h"

namespace {

constexpr unsigned kContextStackBytes = 8u * 1024u * 1024u;

int run(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);

    qlm::SchemeHandler::registerScheme();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(qlm::AppIdentity::productName);
    QApplication::setOrganizationDomain("quilmo.com");
    QApplication::setApplicationVersion(qlm::AppIdentity::version);
    QApplication::setQuitOnLastWindowClosed(false);
    qlm::installQtTranslations(qapp);
    qlm::chooseWebViewDrawing();
    // Every window (the main one, the toasts) and the tray show the application icon; 32 x 32 comes first.
    QIcon icon;
    for (const char* file : {":/qlm/icons/32x32.png", ":/qlm/icons/128x128.png", ":/qlm/icons/128x128@2x.png"})
        icon.addFile(QString::fromLatin1(file));
    QApplication::setWindowIcon(icon);

    // A later start hands its arguments to the running instance and leaves.
    qlm::SingleInstance instance(qlm::AppIdentity::identifier);
    if (!instance.claim(args)) return 0;

    // The context (configuration and embedded assets) is built on a thread of its own.
    const qlm::AssetTable* assets = nullptr;
    bool contextFailed = false;
    QThread* contextThread = QThread::create([&] {
        const qlm::AssetTable& table = qlm::AssetTable::embedded();
        if (!table.find("/index.html")) contextFailed = true;
        assets = &table;
    });
    contextThread->setStackSize(kContextStackBytes);
    contextThread->start();
    if (!contextThread->isRunning() && !contextThread->isFinished() && !contextThread->wait(0)) {
        std::cerr << "failed to spawn the context thread with an 8 MiB stack" << std::endl;
        return 101;
    }
    contextThread->wait();
    delete contextThread;
    if (contextFailed || !assets) {
        std::cerr << "the generated context failed during creation" << std::endl;
        return 101;
    }

    qlm::QtApp app(*assets, args);
    qlm::registerPlugins(app);
    qlm::registerCommands(app);
    instance.listen([&app](const std::vector<std::string>& argv2, const std::string& cwd) {
        qlm::handleSecondInstance(app, &app.deepLinkPlugin(), argv2, cwd);
    });

    const qlm::WindowConfig mainConfig = qlm::mainWindowConfig();
    app.createWindow(mainConfig, QStringLiteral("/"));

    std::string error;
    if (!qlm::setupApp(app, error)) {
        std::cerr << "error while running the application: " << error << std::endl;
        return 101;
    }
    return qapp.exec();
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything below is set for the engine: the programs the host starts get this environment.
    qlm::keepStartEnvironment(environ, {qlm::kRelaunchEnv});
    // Replaces any inherited value before anything creates a web view.
    if (!qputenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "--use-fake-ui-for-media-stream")) return 101;
    // Every window shows a page of the application itself, so they share one renderer process: a toast then
    // costs a page rather than a process, and finds the script already compiled. Pages of other sites
    // still get processes of their own.
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--process-per-site") &&
        !qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags.isEmpty() ? flags : flags + ' ') + "--process-per-site"))
        return 101;
#ifdef __GLIBC__
    // Read by the engine's processes as they start; this one's allocator is set up already and trims itself.
    if (!qputenv("GLIBC_TUNABLES", qlm::engineMallocTunables(qgetenv("GLIBC_TUNABLES").toStdString()).c_str()))
        return 101;
#endif
#ifdef __unix__
    // Chromium's sandbox refuses to start as root (CI containers); every other user keeps it.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    return run(argc, argv);
}
