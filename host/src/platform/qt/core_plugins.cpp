#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <QWindow>

#include "app_config.h"
#include "capability.h"
#include "child_process.h"
#include "command_error.h"
#include "desktop_notification.h"
#include "file_name_fit.h"
#include "host_setup.h"
#include "log_dir.h"
#include "log_platform.h"
#include "qt_app.h"
#include "qt_credentials.h"
#include "qt_dialogs.h"
#include "qt_log.h"
#include "qt_window.h"
#include "relaunch.h"
#include "save_dialog_paths.h"
#include "save_file.h"
#include "updater_plugin.h"
#include "write_sessions.h"

namespace qlm {

namespace {

QtWindow* target(QtApp& app, PluginCall& call) {
    const std::string caller = call.caller ? call.caller->label() : std::string();
    const std::string label = call.args.value("label", caller);
    // Decided by the labels alone, before the window is looked up.
    if (!Capability::windowOpAllowed(caller, label, call.op))
        throw CommandError("window." + call.op + " on " + label + " not allowed for window " + caller);
    auto* w = dynamic_cast<QtWindow*>(app.window(label));
    if (!w) throw CommandError("window not found: " + label);
    return w;
}

std::string str(const Json& args, const char* key) {
    auto it = args.find(key);
    if (it == args.end() || !it->is_string()) throw CommandError(std::string("missing string argument ") + key);
    return it->get<std::string>();
}

ScopeDirs scopeDirs() {
    auto loc = [](QStandardPaths::StandardLocation l) { return QStandardPaths::writableLocation(l).toStdString(); };
    return {loc(QStandardPaths::DownloadLocation), loc(QStandardPaths::DesktopLocation),
            loc(QStandardPaths::HomeLocation)};
}

// Paths the user picked in a save dialog during this run may be written even outside the scope folders.
std::vector<std::string>& grantedPaths() {
    return saveDialogPaths();
}

// File contents as the page sends them: text, or bytes (their Base64 form is decoded by the bridge). Anything
// else is refused rather than written as an empty file.
std::string bytesOf(Json& data) {
    if (data.is_string()) return std::move(data.get_ref<std::string&>());
    if (!data.is_binary()) throw CommandError("invalid data: expected text or bytes");
    const auto& b = data.get_binary();
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// The file system's write: checked on the main thread, where the save dialog's answers are kept, then
// written on the pool so that a large file holds up neither the windows nor the other calls.
void writeFileOp(PluginCall& c, const std::function<void(bool, Json)>& done) {
    // A name longer than the file system holds is shortened, as the save dialog shortens what it offers.
    const std::string path = fitPathToLimits(str(c.args, "path"));
    const auto target = Capability::fsWritePath("write_file", path, scopeDirs(), grantedPaths());
    // Checked before the file is touched: a refused write leaves no empty file behind.
    auto data = std::make_shared<std::string>(bytesOf(c.args["data"]));
    if (!target) {
        logWriteFailure(std::filesystem::path(path), data->size(), kFolderNotAllowed);
        throw CommandError("forbidden path: " + path);
    }
    QThreadPool::globalInstance()->start([done, path, target = *target, data] {
        std::string cause;
        if (SaveFile::writeWhole(std::filesystem::path(target), data->data(), data->size(), cause)) {
            done(true, Json(nullptr));
        } else {
            logWriteFailure(std::filesystem::path(target), data->size(), cause);
            done(false, "failed to write " + path + ": " + cause);
        }
    });
}

// Files written in pieces (`open`, `write`, then `resources`' `close`), so that a file of megabytes never
// crosses the bridge, nor holds the page, in one call. Every session call runs on one thread of its own, in
// the order the calls came: the pieces of a file stay in order, and the disk holds up no window.
class PieceWriter : public QObject {
public:
    // A session no call has reached for this long was left by its page (reloaded, or gone wrong).
    static constexpr auto kIdle = std::chrono::seconds(60);

    explicit PieceWriter(QObject* parent) : QObject(parent) {
        pool_.setMaxThreadCount(1);
        idle_.setInterval(std::chrono::seconds(20));
        connect(&idle_, &QTimer::timeout, this,
                [this] { post([](WriteSessions& s) { s.expireIdle(WriteSessions::Clock::now(), kIdle); }); });
    }
    // Waits for the calls under way; the sessions still open are then discarded with their new files.
    ~PieceWriter() override { pool_.waitForDone(); }

    // `fn` runs on the writer's thread, the only one that touches the sessions.
    void post(std::function<void(WriteSessions&)> fn) {
        pool_.start([this, fn = std::move(fn)] { fn(sessions_); });
    }

    // A window's sessions end with it.
    void watch(QtWindow* w) {
        if (!idle_.isActive()) idle_.start();
        if (!watched_.insert(w).second) return;
        connect(w, &QObject::destroyed, this, [this, w, label = w->label()] {
            watched_.erase(w);
            post([label](WriteSessions& s) { s.dropOwner(label); });
        });
    }

private:
    QThreadPool pool_;
    WriteSessions sessions_;
    QTimer idle_;
    std::set<QtWindow*> watched_;
};

std::uint64_t unsignedArg(const Json& args, const char* key) {
    auto it = args.find(key);
    if (it == args.end() || !it->is_number_unsigned()) throw CommandError(std::string("missing count argument ") + key);
    return it->get<std::uint64_t>();
}

// `open`: the path is checked here, as for a whole file, and is the only one the session's pieces reach.
PluginOp openOp(PieceWriter& writer) {
    return [&writer](PluginCall& c, const std::function<void(bool, Json)>& done) {
        const std::string path = fitPathToLimits(str(c.args, "path"));
        const auto target = Capability::fsWritePath("open", path, scopeDirs(), grantedPaths());
        const std::uint64_t length = unsignedArg(c.args, "length");
        if (!target) {
            logWriteFailure(std::filesystem::path(path), length, kFolderNotAllowed);
            throw CommandError("forbidden path: " + path);
        }
        writer.watch(c.caller);
        writer.post([done, owner = c.caller->label(), target = *target, length](WriteSessions& s) {
            std::string cause;
            if (auto id = s.open(owner, target, length, WriteSessions::Clock::now(), cause))
                done(true, Json(*id));
            else
                done(false, cause);
        });
    };
}

// `write`: one piece, appended to a session of the calling window.
PluginOp writeOp(PieceWriter& writer) {
    return [&writer](PluginCall& c, const std::function<void(bool, Json)>& done) {
        const auto id = static_cast<WriteSessions::Id>(unsignedArg(c.args, "rid"));
        auto data = std::make_shared<std::string>(bytesOf(c.args["data"]));
        writer.post([done, owner = c.caller->label(), id, data](WriteSessions& s) {
            std::string cause;
            if (s.append(owner, id, data->data(), data->size(), WriteSessions::Clock::now(), cause))
                done(true, Json(nullptr));
            else
                done(false, cause);
        });
    };
}

// `close`: the file in place when every byte came (flushed to the disk, then renamed), discarded otherwise.
PluginOp closeOp(PieceWriter& writer) {
    return [&writer](PluginCall& c, const std::function<void(bool, Json)>& done) {
        const auto id = static_cast<WriteSessions::Id>(unsignedArg(c.args, "rid"));
        writer.post([done, owner = c.caller->label(), id](WriteSessions& s) {
            std::string cause;
            if (s.close(owner, id, cause))
                done(true, Json(nullptr));
            else
                done(false, cause);
        });
    };
}

std::string logDirText() {
    try {
        return logDirUnder(userDataDir()).string();
    } catch (const std::exception&) {
        return {};
    }
}

void requireOpenerPath(const std::string& path, bool opening) {
    if (!Capability::openerPathAllowed(path, scopeDirs(), logDirText(), opening))
        throw CommandError("path not allowed: " + path);
}

// A monitor's whole area in physical pixels: the logical geometry times the scale factor, so that dividing
// by the scale factor gives back the logical coordinates windows are placed in.
Json monitorJson(QScreen* s) {
    if (!s) return Json(nullptr);
    const QRect g = s->geometry();
    const double f = s->devicePixelRatio();
    return Json{{"name", s->name().isEmpty() ? Json(nullptr) : Json(s->name().toStdString())},
                {"position", {{"x", std::lround(g.x() * f)}, {"y", std::lround(g.y() * f)}}},
                {"size", {{"width", std::lround(g.width() * f)}, {"height", std::lround(g.height() * f)}}},
                {"scaleFactor", f}};
}

Plugin windowPlugin(QtApp& app) {
    Plugin p{"window", {}};
    auto on = [&app](std::function<Json(QtWindow&, PluginCall&)> fn) {
        return syncOp([&app, fn](PluginCall& c) { return fn(*target(app, c), c); });
    };
    p.ops["show"] = on([](QtWindow& w, PluginCall&) {
        w.show();
        return Json(nullptr);
    });
    p.ops["hide"] = on([](QtWindow& w, PluginCall&) {
        w.hide();
        return Json(nullptr);
    });
    p.ops["close"] = on([](QtWindow& w, PluginCall&) {
        w.close();
        return Json(nullptr);
    });
    p.ops["destroy"] = on([&app](QtWindow& w, PluginCall&) {
        app.destroyWindow(w);
        return Json(nullptr);
    });
    p.ops["minimize"] = on([](QtWindow& w, PluginCall&) {
        w.showMinimized();
        return Json(nullptr);
    });
    p.ops["unminimize"] = on([](QtWindow& w, PluginCall&) {
        w.unminimize();
        return Json(nullptr);
    });
    p.ops["maximize"] = on([](QtWindow& w, PluginCall&) {
        w.showMaximized();
        return Json(nullptr);
    });
    p.ops["unmaximize"] = on([](QtWindow& w, PluginCall&) {
        w.unmaximize();
        return Json(nullptr);
    });
    auto toggle = on([](QtWindow& w, PluginCall&) {
        w.isMaximized() ? w.unmaximize() : w.showMaximized();
        return Json(nullptr);
    });
    p.ops["toggle_maximize"] = toggle;
    p.ops["internal_toggle_maximize"] = toggle;
    p.ops["set_fullscreen"] = on([](QtWindow& w, PluginCall& c) {
        // Leaving full screen goes back to the state the window had before it (maximised or normal).
        const bool full = c.args.value("value", true);
        if (full && !w.isFullScreen()) {
            w.setProperty("qlmWasMaximized", w.isMaximized());
            w.showFullScreen();
        } else if (!full && w.isFullScreen()) {
            w.property("qlmWasMaximized").toBool() ? w.showMaximized() : w.showNormal();
        }
        return Json(nullptr);
    });
    p.ops["is_fullscreen"] = on([](QtWindow& w, PluginCall&) { return Json(w.isFullScreen()); });
    p.ops["is_maximized"] = on([](QtWindow& w, PluginCall&) { return Json(w.isMaximized()); });
    p.ops["is_minimized"] = on([](QtWindow& w, PluginCall&) { return Json(w.isMinimized()); });
    p.ops["is_visible"] = on([](QtWindow& w, PluginCall&) { return Json(w.isVisible()); });
    p.ops["is_focused"] = on([](QtWindow& w, PluginCall&) { return Json(w.isActiveWindow()); });
    p.ops["is_always_on_top"] = on([](QtWindow& w, PluginCall&) {
        const QWindow* h = w.windowHandle();
        return Json(((h ? h->flags() : w.windowFlags()) & Qt::WindowStaysOnTopHint) != 0);
    });
    p.ops["is_decorated"] =
        on([](QtWindow& w, PluginCall&) { return Json((w.windowFlags() & Qt::FramelessWindowHint) == 0); });
    p.ops["is_resizable"] = on([](QtWindow& w, PluginCall&) { return Json(w.minimumSize() != w.maximumSize()); });
    p.ops["current_monitor"] = on([](QtWindow& w, PluginCall&) { return monitorJson(w.screen()); });
    p.ops["primary_monitor"] = syncOp([](PluginCall&) { return monitorJson(QGuiApplication::primaryScreen()); });
    p.ops["set_focus"] = on([](QtWindow& w, PluginCall&) {
        w.setFocus();
        return Json(nullptr);
    });
    p.ops["title"] = on([](QtWindow& w, PluginCall&) { return Json(w.windowTitle().toStdString()); });
    p.ops["scale_factor"] = on([](QtWindow& w, PluginCall&) { return Json(w.scaleFactor()); });
    p.ops["start_dragging"] = on([](QtWindow& w, PluginCall&) {
        if (QWindow* h = w.windowHandle()) h->startSystemMove();
        return Json(nullptr);
    });
    p.ops["set_always_on_top"] = on([](QtWindow& w, PluginCall& c) {
        const bool on = c.args.value("value", true);
        w.setWindowFlag(Qt::WindowStaysOnTopHint, on);
        w.show();
        return Json(nullptr);
    });
    p.ops["inner_size"] = on([](QtWindow& w, PluginCall&) {
        return Json{{"width", w.width() * w.scaleFactor()}, {"height", w.height() * w.scaleFactor()}};
    });
    p.ops["outer_position"] = on([](QtWindow& w, PluginCall&) {
        return Json{{"x", w.x() * w.scaleFactor()}, {"y", w.y() * w.scaleFactor()}};
    });
    p.ops["get_all_windows"] = syncOp([&app](PluginCall&) {
        Json out = Json::array();
        for (WindowHandle* w : app.windows()) out.push_back(w->label());
        return out;
    });
    return p;
}

Plugin webviewPlugin(QtApp& app) {
    Plugin p{"webview", {}};
    p.ops["create_webview_window"] = syncOp([&app](PluginCall& c) {
        WindowConfig cfg;
        cfg.label = str(c.args, "label");
        if (cfg.label.empty()) throw CommandError("a window needs a label");
        if (!Capability::creatableWindowLabel(cfg.label))
            throw CommandError("a new window cannot be labelled " + cfg.label);
        if (app.window(cfg.label)) throw CommandError("a window with the label " + cfg.label + " already exists");
        cfg.page = c.args.value("url", std::string("/"));
        if (cfg.page.find("://") != std::string::npos) throw CommandError("windows show only the application's pages");
        cfg.title = c.args.value("title", std::string(AppIdentity::productName));
        cfg.width = static_cast<int>(c.args.value("width", 400.0));
        cfg.height = static_cast<int>(c.args.value("height", 300.0));
        cfg.decorations = c.args.value("decorations", false);
        cfg.alwaysOnTop = c.args.value("alwaysOnTop", false);
        cfg.skipTaskbar = c.args.value("skipTaskbar", false);
        cfg.resizable = c.args.value("resizable", true);
        cfg.visible = c.args.value("visible", true);
        cfg.focus = c.args.value("focus", true);
        cfg.centered = !c.args.contains("x");
        cfg.loadTimeoutMs = std::max(0, static_cast<int>(c.args.value("loadTimeout", 0.0)));
        QtWindow* w = app.createWindow(cfg, QString::fromStdString(cfg.page));
        if (c.args.contains("x") && c.args.contains("y"))
            w->move(static_cast<int>(c.args.value("x", 0.0)), static_cast<int>(c.args.value("y", 0.0)));
        return Json(nullptr);
    });
    p.ops["get_all_webviews"] = syncOp([&app](PluginCall&) {
        Json out = Json::array();
        for (WindowHandle* w : app.windows()) out.push_back(w->label());
        return out;
    });
    p.ops["internal_toggle_devtools"] = syncOp([](PluginCall&) { return Json(nullptr); });
    return p;
}

Plugin eventPlugin(QtApp& app) {
    Plugin p{"event", {}};
    p.ops["emit"] = syncOp([&app](PluginCall& c) {
        app.emitFrom(c.caller->label(), str(c.args, "event"), c.args.value("payload", Json(nullptr)));
        return Json(nullptr);
    });
    p.ops["emit_to"] = syncOp([&app](PluginCall& c) {
        auto* w = dynamic_cast<QtWindow*>(app.window(str(c.args, "target")));
        if (w) w->bridge()->deliver(str(c.args, "event"), c.args.value("payload", Json(nullptr)), c.caller->label());
        return Json(nullptr);
    });
    p.ops["listen"] = syncOp([](PluginCall&) { return Json(nullptr); });
    p.ops["unlisten"] = syncOp([](PluginCall&) { return Json(nullptr); });
    return p;
}

}  // namespace

void openUrlInSystem(const std::string& url) {
    if (!Capability::openerUrlAllowed(url)) throw CommandError("url not allowed: " + url);
    if (!openWithDesktop(QUrl(QString::fromStdString(url)))) throw CommandError("failed to open " + url);
}

void registerPlugins(QtApp& app) {
    PluginRegistry& r = app.plugins();
    // Framework plug-ins, in the order start-up fixes.
    r.add({"single-instance", {}});
    r.add({"deep-link", {}});
    r.add({"log", {}});
    attachLogPlugin(app);
    r.add({"notification",
           {{"is_permission_granted", syncOp([](PluginCall&) { return Json(true); })},
            {"request_permission", syncOp([](PluginCall&) { return Json("granted"); })},
            {"permission_state", syncOp([](PluginCall&) { return Json("granted"); })},
            {"notify", syncOp([&app](PluginCall& c) {
                 const std::string title = c.args.value("title", std::string(AppIdentity::productName));
                 const std::string body = c.args.value("body", std::string());
                 if (auto why = showServiceNotification(AppIdentity::productName, title, body)) {
                     auto* tray = app.findChild<QSystemTrayIcon*>();
                     if (!tray || !QSystemTrayIcon::supportsMessages())
                         throw CommandError("notification not shown: " + *why);
                     tray->showMessage(QString::fromStdString(title), QString::fromStdString(body));
                 }
                 return Json(nullptr);
             })}}});
    r.add({"shell", {{"open", syncOp([](PluginCall& c) {
                          openUrlInSystem(str(c.args, "path"));
                          return Json(nullptr);
                      })}}});
    r.add({"opener",
           {{"open_url", syncOp([](PluginCall& c) {
                 openUrlInSystem(str(c.args, "url"));
                 return Json(nullptr);
             })},
            {"open_path", syncOp([](PluginCall& c) {
                 requireOpenerPath(str(c.args, "path"), true);
                 const QString path = QString::fromStdString(Capability::resolvePath(str(c.args, "path")));
                 if (!openWithDesktop(QUrl::fromLocalFile(path)))
                     throw CommandError("failed to open " + path.toStdString());
                 return Json(nullptr);
             })},
            {"reveal_item_in_dir", syncOp([](PluginCall& c) {
                 requireOpenerPath(str(c.args, "path"), false);
                 const QFileInfo info(QString::fromStdString(Capability::resolvePath(str(c.args, "path"))));
                 openWithDesktop(QUrl::fromLocalFile(info.absolutePath()));
                 return Json(nullptr);
             })}}});
    r.add({"clipboard", {{"write_text", syncOp([](PluginCall& c) {
                              QApplication::clipboard()->setText(QString::fromStdString(str(c.args, "text")));
                              return Json(nullptr);
                          })}}});
    r.add({"process",
           {{"exit", syncOp([&app](PluginCall& c) {
                 app.exit(c.args.value("code", 0));
                 return Json(nullptr);
             })},
            {"restart", syncOp([&app](PluginCall&) {
                 relaunchProcess(app);
                 return Json(nullptr);
             })}}});
    r.add({"updater", {}});
    registerUpdaterPlugin(app);
    r.add(dialogPlugin());
    auto* pieces = new PieceWriter(&app);
    r.add({"fs", {{"write_file", writeFileOp}, {"open", openOp(*pieces)}, {"write", writeOp(*pieces)}}});
    r.add({"resources", {{"close", closeOp(*pieces)}}});
    r.add({"autostart", {}});
    registerAutostartPlugin(app);
    // Framework core.
    r.add({"app",
           {{"name", syncOp([](PluginCall&) { return Json(AppIdentity::productName); })},
            {"version", syncOp([](PluginCall&) { return Json(AppIdentity::version); })},
            {"identifier", syncOp([](PluginCall&) { return Json(AppIdentity::identifier); })}}});
    r.add(eventPlugin(app));
    // The host's one tray icon is "main"; it is there only while the desktop has a tray to show it in.
    // Without one, closing the main window minimises it, and the page says so on its close button.
    r.add({"tray", {{"get_by_id", syncOp([&app](PluginCall& c) {
                         return c.args.value("id", std::string()) == "main" && app.trayAvailable() ? Json("main")
                                                                                                   : Json(nullptr);
                     })}}});
    r.add(windowPlugin(app));
    r.add(webviewPlugin(app));
    r.add({"credentials", {}});
    registerCredentialPlugin(app);
}

}  // namespace qlm
