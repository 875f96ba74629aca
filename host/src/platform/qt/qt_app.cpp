#include "qt_app.h"

#include <atomic>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QMetaObject>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "asset_table.h"
#include "capability.h"
#include "log.h"
#include "page_downloads.h"
#include "qt_window.h"
#include "scheme_handler.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace qlm {

namespace {
QString readResource(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The Qt layer's own steps, for a support engineer who set the level to debug.
void debugLine(const std::string& message) {
    if (log::enabled(log::Level::Debug)) log::debug("quilmo_desktop_lib", message);
}

void addScript(QWebEngineProfile* profile, const QString& name, const QString& source) {
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    profile->scripts()->insert(script);
}

#ifdef __GLIBC__
// Long enough that trimming (a walk over the free chunks) costs nothing to speak of, short enough that a
// burst's freed memory does not linger.
constexpr int kHeapTrimIntervalMs = 30000;

// Off the GUI thread: over a day the heap holds thousands of free chunks, and the walk over them would hold
// the windows, the engine's browser side and every page's calls for as long as it takes. One at a time;
// one asked for while another runs has nothing left to do.
void trimHeap() {
    static std::atomic<bool> running{false};
    if (running.exchange(true)) return;
    QThreadPool::globalInstance()->start([] {
        malloc_trim(0);
        running = false;
    });
}
#endif
}  // namespace

QtApp::QtApp(const AssetTable& assets, std::vector<std::string> startArgs)
    : assets_(assets),
      startArgs_(std::move(startArgs)),
      commands_([](std::function<void()> task) { QThreadPool::globalInstance()->start(std::move(task)); }) {
    // One profile for every window, so local storage is shared between them.
    profile_ = new QWebEngineProfile(QStringLiteral("quilmo"), this);
    profile_->installUrlSchemeHandler("app", new SchemeHandler(assets_, this));
    acceptPageDownloads(profile_);
    profile_->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    profile_->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Every page's scripts are these, made once for the host's life. The engine's renderer takes two
    // scripts whose ids differ by 256 for one: once a day's windows had each made a script of their own,
    // one of them matched one of these, and when its window went it took this one with it from every page
    // loaded afterwards (the 253rd toast of a day had no web channel). No window makes a script of its own,
    // so no id past these is ever made; a window learns its label from its address instead.
    addScript(profile_, QStringLiteral("qwebchannel"), readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")));
    addScript(profile_, QStringLiteral("qlm-bootstrap"), readResource(QStringLiteral(":/qlm/page_bootstrap.js")));
#ifdef __GLIBC__
    // The engine's browser process, which also rasterises and composites every page, frees most of what
    // it allocates in chunks that glibc keeps inside its heap rather than giving back: over a shift of
    // messages, calls and hub restarts that free memory grew by hundreds of megabytes while the memory in
    // use stayed flat. Its free pages go back to the system now and then.
    auto* trim = new QTimer(this);
    trim->setInterval(kHeapTrimIntervalMs);
    connect(trim, &QTimer::timeout, this, &trimHeap);
    trim->start();
#endif
    // Lets the host's own end-to-end checks reach the page's seam; never set in normal use.
    if (qEnvironmentVariableIntValue("QLM_E2E_HOOKS") == 1)
        addScript(profile_, QStringLiteral("qlm-e2e"), QStringLiteral("window.__QLM_E2E__=true;"));
}

QtApp::~QtApp() {
    // A page must go before the profile it was made with: the profile, a child of this object, would
    // otherwise be released under live pages, and the engine can then crash on its way out.
    std::vector<QPointer<QtWindow>> open;
    for (auto& [label, w] : windows_)
        if (w) open.push_back(w);
    for (auto& w : open) delete w.data();
}

void QtApp::emitAll(const std::string& event, const Json& payload) {
    emitFrom("", event, payload);
}

void QtApp::emitFrom(const std::string& source, const std::string& event, const Json& payload) {
    for (auto& [label, w] : windows_)
        if (w) w->bridge()->deliver(event, payload, source);
}

WindowHandle* QtApp::window(const std::string& label) {
    auto it = windows_.find(label);
    return it != windows_.end() && it->second ? it->second.data() : nullptr;
}

std::vector<WindowHandle*> QtApp::windows() {
    std::vector<WindowHandle*> out;
    for (auto& [label, w] : windows_)
        if (w) out.push_back(w.data());
    return out;
}

void QtApp::exit(int code) {
    QMetaObject::invokeMethod(
        qApp, [code] { QApplication::exit(code); }, Qt::QueuedConnection);
}

bool QtApp::trayAvailable() const {
    const bool there = QSystemTrayIcon::isSystemTrayAvailable();
    if (there) traySeen_ = true;
    return there;
}

void QtApp::runOnMain(std::function<void()> fn) {
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

QtWindow* QtApp::createWindow(const WindowConfig& config, const QString& url) {
    auto* w = new QtWindow(*this, config, url);
    windows_[config.label] = w;
    debugLine("window created: " + config.label);
#ifdef __GLIBC__
    // Opening a window passes buffers of megabytes (the embedded files, the engine's own surfaces). Once they
    // are freed glibc keeps most of that memory in the heap for the rest of the run (20-25 MB for the main
    // window); it is given back once the window's page has loaded and done its first screen's work.
    connect(
        w->view(), &QWebEngineView::loadFinished, w, [w] { QTimer::singleShot(1000, w, &trimHeap); },
        Qt::SingleShotConnection);
#endif
    if (config.loadTimeoutMs > 0) {
        // A window that could not load in time (the machine starved, its page failed) would never run the
        // page's own timers either, and each one left is a whole web view: it goes.
        auto loaded = std::make_shared<bool>(false);
        connect(
            w->view(), &QWebEngineView::loadFinished, w,
            [loaded](bool ok) {
                if (ok) *loaded = true;
            },
            Qt::SingleShotConnection);
        QTimer::singleShot(config.loadTimeoutMs, w, [this, w, loaded] {
            if (*loaded) return;
            log::warn("quilmo_desktop_lib", "window closed: its page did not load in time: " + w->label());
            destroyWindow(*w);
        });
    }
    connect(w, &QObject::destroyed, this, [this, label = config.label](QObject* gone) {
        debugLine("window destroyed: " + label);
        // A window destroyed on request gave up its label at once; a new one may hold it by now.
        auto it = windows_.find(label);
        if (it != windows_.end() && (!it->second || it->second.data() == gone)) windows_.erase(it);
    });
    if (config.visible) w->show();
    return w;
}

void QtApp::forgetWindow(const std::string& label) {
    windows_.erase(label);
}

void QtApp::destroyWindow(QtWindow& w) {
    // Gone at once for everyone: the label is free for a new window before the old one is deleted.
    w.hide();
    forgetWindow(w.label());
    w.deleteLater();
}

void QtApp::dispatch(QtWindow& caller, int id, const std::string& name, Json args) {
    QPointer<Bridge> bridge = caller.bridge();
    auto answer = [this, bridge, id](bool ok, Json value) {
        runOnMain([bridge, id, ok, value = std::move(value)] {
            if (bridge) bridge->answer(id, ok, value);
        });
    };
    if (name.rfind("plugin:", 0) == 0) {
        const auto bar = name.find('|');
        const std::string plugin = bar == std::string::npos ? "" : name.substr(7, bar - 7);
        const std::string op = bar == std::string::npos ? "" : name.substr(bar + 1);
        if (!Capability::allows(caller.label(), caller.showsOwnPage(), plugin, op)) {
            debugLine("plugin call refused: " + plugin + "." + op + " from window " + caller.label());
            answer(false, plugin + "." + op + " not allowed for window " + caller.label());
            return;
        }
        Plugin* p = plugins_.find(plugin);
        auto it = p ? p->ops.find(op) : decltype(p->ops.end()){};
        if (!p || it == p->ops.end()) {
            debugLine("plugin call refused: " + plugin + "." + op + " is no operation (window " + caller.label() + ")");
            answer(false, "plugin " + plugin + " has no operation " + op);
            return;
        }
        PluginCall call{&caller, op, args.is_object() ? std::move(args) : Json::object()};
        auto logged = [answer, what = plugin + "." + op](bool ok, Json value) {
            if (!ok)
                debugLine("plugin call failed: " + what + ": " +
                          (value.is_string() ? value.get<std::string>() : value.dump()));
            answer(ok, std::move(value));
        };
        try {
            it->second(call, logged);
        } catch (const std::exception& e) {
            // An operation that read an argument of the wrong type before it could answer.
            logged(false, e.what());
        }
        return;
    }
    CommandContext ctx{this, states(), caller.label()};
    const bool handled = commands_.invoke(name, args, ctx, [answer](CommandOutcome out) {
        answer(out.ok, out.ok ? std::move(out.value) : Json(out.error));
    });
    if (!handled) answer(false, CommandTable::notFoundText(name));
}

}  // namespace qlm
