/*
 * Builds the tray menu and turns what the user does there into actions on the application.
 * createTray hands the facility the menu and two callbacks; a menu choice comes back as its id,
 * which is either acted on here or, when it starts with "logs:", emitted as an event. The ids in
 * trayMenu and the tests in handleTrayMenuEvent must therefore change together.
 */
#include "tray_menu.h"

#include <exception>

#include "window_ops.h"

namespace qlm {

namespace {
using Kind = TrayMenuEntry::Kind;

TrayMenuEntry item(std::string id, std::string label) {
    return {Kind::Item, std::move(id), std::move(label)};
}
TrayMenuEntry check(std::string id, std::string label, bool on) {
    return {Kind::CheckItem, std::move(id), std::move(label), true, on};
}
TrayMenuEntry separator() {
    return {Kind::Separator, {}, {}};
}
TrayMenuEntry submenu(std::string label, std::vector<TrayMenuEntry> children) {
    return {Kind::Submenu, {}, std::move(label), true, false, std::move(children)};
}

// Stops standard exceptions here, so that a failed emit does not travel back into the tray's
// callback.
void emitIgnoringErrors(AppHandle& app, const std::string& event, const Json& payload) {
    try {
        app.emitAll(event, payload);
    } catch (const std::exception&) {
    }
}
}  // namespace

std::vector<TrayMenuEntry> trayMenu() {
    return {
        item("show", "Mostrar"),
        submenu("Logs",
                {
                    item("logs:open-folder", "Abrir pasta de logs"),
                    item("logs:export-zip", "Exportar logs (.zip)"),
                    item("logs:copy-diagnostic", "Copiar diagnóstico"),
                    item("logs:clear", "Limpar logs"),
                    separator(),
                    submenu("Nível de log",
                            {
                                check("logs:level:info", "Info (recomendado)", true),
                                check("logs:level:debug", "Debug", false),
                                check("logs:level:trace", "Trace", false),
                            }),
                }),
        separator(),
        item("quit", "Sair"),
    };
}

void handleTrayMenuEvent(AppHandle& app, const std::string& id) {
    if (id == "show") {
        showMainWindow(app);
    } else if (id == "quit") {
        // The page ends the process after saving what it must; without a main window nobody would.
        if (app.window("main"))
            emitIgnoringErrors(app, "request-quit", nullptr);
        else
            app.exit(0);
    } else if (id.rfind("logs:", 0) == 0) {
        // The whole id is the payload: choosing Debug sends "logs:level:debug". An id that matches
        // no branch does nothing.
        emitIgnoringErrors(app, "tray-logs-action", id);
    }
}

// Only the release of the left button counts, so a press and its release show the window once.
void handleTrayIconEvent(AppHandle& app, const TrayIconEvent& e) {
    if (e.kind == TrayIconEvent::Kind::Click && e.button == TrayIconEvent::Button::Left &&
        e.state == TrayIconEvent::ButtonState::Up)
        showMainWindow(app);
}

std::optional<std::string> createTray(TrayFacility& facility, AppHandle& app) {
    // Both callbacks hold app by reference, so it must outlive them.
    return facility.create(
        trayMenu(), [&app](const std::string& id) { handleTrayMenuEvent(app, id); },
        [&app](const TrayIconEvent& e) { handleTrayIconEvent(app, e); });
}

}  // namespace qlm
