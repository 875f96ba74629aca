/*
 * Shows a system tray icon with a menu built from a list of entries, and turns clicks on either
 * into calls of two handlers given by the caller. The tray object is a child of the application
 * object and keeps both handlers for later clicks. A timer polls whether the desktop still has a
 * tray, so that a loss can be acted on. When QLM_E2E_HOOKS is 1, extra commands read and drive the
 * same menu and icon, and a script put into the pages records their bridge traffic.
 */
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <memory>

#include "command_error.h"
#include "host_setup.h"
#include "qt_app.h"
#include "tray_menu.h"
#include "window_ops.h"

namespace qlm {

namespace {

// The tray icon with its menu; lives as long as the application object.
class QtTray : public QObject, public TrayFacility {
public:
    explicit QtTray(QtApp& app) : QObject(&app), app_(app) {}

    // The handlers are stored before the menu and icon that call them exist. An empty result means
    // success; a value would be the error text.
    std::optional<std::string> create(const std::vector<TrayMenuEntry>& entries, MenuHandler onMenu,
                                      IconHandler onIcon) override {
        onMenu_ = std::move(onMenu);
        onIcon_ = std::move(onIcon);
        menu_ = std::make_unique<QMenu>();
        fill(*menu_, entries);

        icon_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
        // The icon does not take ownership of its context menu, so menu_ keeps it alive.
        icon_->setContextMenu(menu_.get());
        connect(icon_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { activated(reason); });
        icon_->show();
        watchTray();
        return std::nullopt;
    }

    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon* icon() const { return icon_; }

private:
    // Recurses into submenus, so an item at any depth reports to the same onMenu_. The entry's id
    // is kept as the action's data, where findAction and describe read it back; separators and
    // submenus get none.
    void fill(QMenu& menu, const std::vector<TrayMenuEntry>& entries) {
        for (const TrayMenuEntry& e : entries) {
            const QString label = QString::fromStdString(e.label);
            switch (e.kind) {
                case TrayMenuEntry::Kind::Separator:
                    menu.addSeparator();
                    break;
                case TrayMenuEntry::Kind::Submenu: {
                    QMenu* sub = menu.addMenu(label);
                    sub->setEnabled(e.enabled);
                    fill(*sub, e.children);
                    break;
                }
                case TrayMenuEntry::Kind::Item:
                case TrayMenuEntry::Kind::CheckItem: {
                    QAction* action = menu.addAction(label);
                    action->setData(QString::fromStdString(e.id));
                    action->setEnabled(e.enabled);
                    if (e.kind == TrayMenuEntry::Kind::CheckItem) {
                        action->setCheckable(true);
                        action->setChecked(e.checked);
                    }
                    // The id is copied because the entries are only borrowed for this call. Qt has
                    // already flipped a check item's mark by the time triggered arrives.
                    connect(action, &QAction::triggered, this, [this, id = e.id] { onMenu_(id); });
                    break;
                }
            }
        }
    }

    // Qt gives one signal for an activation, with no separate press and release, so each click is
    // passed on as a button going up.
    void activated(QSystemTrayIcon::ActivationReason reason) {
        using E = TrayIconEvent;
        switch (reason) {
            case QSystemTrayIcon::Trigger:
                // The menu opens on a left click as well; the window comes forward too.
                menu_->popup(QCursor::pos());
                // popup() returns at once, unlike exec(), so this handler runs while the menu is
                // still open.
                onIcon_({E::Kind::Click, E::Button::Left, E::ButtonState::Up});
                break;
            // No popup here: Qt opens the menu set with setContextMenu itself.
            case QSystemTrayIcon::Context:
                onIcon_({E::Kind::Click, E::Button::Right, E::ButtonState::Up});
                break;
            case QSystemTrayIcon::MiddleClick:
                onIcon_({E::Kind::Click, E::Button::Middle, E::ButtonState::Up});
                break;
            case QSystemTrayIcon::DoubleClick:
                onIcon_({E::Kind::DoubleClick, E::Button::Left, E::ButtonState::Up});
                break;
            case QSystemTrayIcon::Unknown:
                break;
        }
    }

    // The desktop gives no signal when its tray goes (a panel that ends or crashes): it is looked at now
    // and then, and a window hidden to a tray that is gone comes back.
    void watchTray() {
        // The first look is only a starting point: a desktop that has no tray yet does not count
        // as having lost one.
        trayWasThere_ = QSystemTrayIcon::isSystemTrayAvailable();
        auto* timer = new QTimer(this);
        timer->setInterval(kTrayWatchMs);
        connect(timer, &QTimer::timeout, this, [this] {
            const bool there = QSystemTrayIcon::isSystemTrayAvailable();
            // takeTraySeen() has to come first: behind a true trayWasThere_ the || would skip it,
            // and its flag would stay set for a later tick. Say a look finds no tray, a caller
            // then sees one, and it is gone by the next look: trayWasThere_ is false, but the flag
            // makes wasThere true and trayLost runs.
            const bool wasThere = app_.takeTraySeen() || trayWasThere_;
            if (wasThere && !there) trayLost(app_);
            // Storing the new state makes a loss count once: the next tick finds false here unless
            // a tray was seen in between.
            trayWasThere_ = there;
        });
        timer->start();
    }

    // Milliseconds between two looks, so a lost tray is noticed up to about two seconds late.
    static constexpr int kTrayWatchMs = 2000;
    QtApp& app_;
    bool trayWasThere_ = false;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* icon_ = nullptr;
    MenuHandler onMenu_;
    IconHandler onIcon_;
};

// Searches depth first and returns the first action with this id, or null. A submenu's own action
// is never matched, only what lies inside it.
QAction* findAction(QMenu& menu, const QString& id) {
    for (QAction* a : menu.actions()) {
        if (a->menu()) {
            if (QAction* found = findAction(*a->menu(), id)) return found;
        } else if (a->data().toString() == id) {
            return a;
        }
    }
    return nullptr;
}

// Reads the live actions and not the entries they were made from, so the answer shows the labels,
// enabled states and check marks of this moment. Only checkable items carry "checked".
Json describe(QMenu& menu) {
    Json out = Json::array();
    for (QAction* a : menu.actions()) {
        if (a->isSeparator()) {
            out.push_back({{"kind", "separator"}});
        } else if (a->menu()) {
            out.push_back(
                {{"kind", "submenu"}, {"label", a->text().toStdString()}, {"children", describe(*a->menu())}});
        } else {
            Json item = {{"kind", a->isCheckable() ? "check" : "item"},
                         {"id", a->data().toString().toStdString()},
                         {"label", a->text().toStdString()},
                         {"enabled", a->isEnabled()},
                         {"shortcut", a->shortcut().toString().toStdString()}};
            if (a->isCheckable()) item["checked"] = a->isChecked();
            out.push_back(item);
        }
    }
    return out;
}

// Records, in every page, the calls it makes to the host with their answers and the events it is sent,
// so that the end-to-end run can see what reached a page even before it could attach to it.
const char* const kWireTap = R"js((function () {
  var Original = window.QWebChannel;
  if (!Original || window.__qlmWire) return;
  var wire = (window.__qlmWire = { names: {}, replies: [], events: [] });
  window.QWebChannel = function (transport, ready) {
    return new Original(transport, function (channel) {
      var bridge = channel.objects.qlmBridge;
      window.__qlmBridge = bridge;
      var call = bridge.call;
      bridge.call = function (request) {
        // Only the head of a long request is read (the page writes its id and name first): parsing a
        // piece of a file in full would add its own cost to every figure taken in this host.
        var head = /^\{"id":(\d+),"name":("(?:[^"\\]|\\.)*")/.exec(String(request).slice(0, 1024));
        try {
          if (head) wire.names[head[1]] = JSON.parse(head[2]);
          else if (request.length < 65536) { var r = JSON.parse(request); wire.names[r.id] = r.name; }
        } catch (e) {}
        return call.apply(bridge, arguments);
      };
      bridge.reply.connect(function (json) {
        var r = JSON.parse(json);
        wire.replies.push({ name: wire.names[r.id], ok: r.ok, value: r.value, error: r.error });
      });
      bridge.event.connect(function (json) { wire.events.push(JSON.parse(json)); });
      ready(channel);
    });
  };
})();)js";

void addWireTap(QtApp& app) {
    QWebEngineScript script;
    script.setName(QStringLiteral("qlm-e2e-wire"));
    script.setSourceCode(QString::fromUtf8(kWireTap));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The script replaces window.QWebChannel, so it must share the page's own JavaScript world; in
    // an isolated one the page would go on using the unwrapped constructor.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    app.profile()->scripts()->insert(script);
}

// Lets the host's end-to-end run reach the real tray the way a user's clicks would.
void addEndToEndHooks(QtApp& app, QtTray& tray) {
    addWireTap(app);
    // These commands run on the main thread because menus, actions and icons are GUI objects. They
    // hold the tray by reference and so rely on it living as long as the application.
    app.commands().add("e2e_tray_menu", RunsOn::MainThread,
                       [&tray](const Json&, CommandContext&) { return describe(*tray.menu()); });
    app.commands().add("e2e_tray_choose", RunsOn::MainThread, [&tray](const Json& args, CommandContext&) {
        const std::string id = requireString(args, "id", "e2e_tray_choose");
        QAction* action = findAction(*tray.menu(), QString::fromStdString(id));
        if (!action) throw CommandError("no tray menu item " + id);
        // Fires the same signal as a user's click, so onMenu_ has run before the command answers.
        action->trigger();
        return Json(nullptr);
    });
    // The pixels the tray shows at 32 x 32, as RGBA rows top to bottom (Base64).
    app.commands().add("e2e_tray_icon", RunsOn::MainThread, [&tray](const Json&, CommandContext&) {
        const QImage image =
            tray.icon()->icon().pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_RGBA8888);
        // Four bytes a pixel leave no padding between rows: 32 x 32 gives 4096 bytes. The real
        // width and height are sent along because an icon may give a pixmap of another size than
        // asked.
        const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        return Json{{"width", image.width()}, {"height", image.height()}, {"rgba", bytes.toBase64().toStdString()}};
    });
    app.commands().add("e2e_tray_click", RunsOn::MainThread, [&tray](const Json& args, CommandContext&) {
        const std::string button = requireString(args, "button", "e2e_tray_click");
        // An unknown button throws here, before any signal is sent.
        const auto reason = button == "left"     ? QSystemTrayIcon::Trigger
                            : button == "right"  ? QSystemTrayIcon::Context
                            : button == "middle" ? QSystemTrayIcon::MiddleClick
                            : button == "double" ? QSystemTrayIcon::DoubleClick
                                                 : throw CommandError("unknown button " + button);
        // Emitting the icon's own signal takes the path of a real click through activated().
        emit tray.icon()->activated(reason);
        // A left click has just opened the menu, which would otherwise stay on the screen after
        // the command; for the other buttons this changes nothing.
        tray.menu()->hide();
        return Json(nullptr);
    });
}

}  // namespace

// On failure the reason goes into error, which is left untouched on success. The tray object
// belongs to app either way, so it is not deleted here.
bool createTray(QtApp& app, std::string& error) {
    auto* tray = new QtTray(app);
    if (auto failure = qlm::createTray(*tray, app)) {
        error = *failure;
        return false;
    }
    // Added only after success, because the hooks dereference the menu and icon, which are null
    // until create has run. An unset or non-numeric variable reads as 0 and leaves them out.
    if (qEnvironmentVariableIntValue("QLM_E2E_HOOKS") == 1) addEndToEndHooks(app, *tray);
    return true;
}

}  // namespace qlm
