/*
 * Checks the tray menu's content and what its entries and the icon's clicks do to the application.
 * The menu is flattened to text lines and compared as a whole; events are then sent to the
 * handlers with a FakeApp, which records emitted events, window operations and the exit code. The
 * last test passes a fake tray facility to createTray and calls the handler it was given, which
 * ties the menu and the handlers together.
 */
#include <gtest/gtest.h>

#include "fake_app.h"
#include "tray_menu.h"

using namespace qlm;
using Kind = TrayMenuEntry::Kind;

namespace {
// One line per entry: depth, kind, id, label, check state.
void flatten(const std::vector<TrayMenuEntry>& entries, int depth, std::vector<std::string>& out) {
    // Indexed by the numeric value of Kind, so this list must keep the order of the enum.
    static const char* const kinds[] = {"item", "check", "separator", "submenu"};
    for (const TrayMenuEntry& e : entries) {
        std::string line = std::to_string(depth) + " " + kinds[static_cast<int>(e.kind)];
        // Empty ids and labels are left out, which is why a separator shows as just "2 separator".
        if (!e.id.empty()) line += " " + e.id;
        if (!e.label.empty()) line += " \"" + e.label + "\"";
        if (e.kind == Kind::CheckItem) line += e.checked ? " on" : " off";
        if (!e.enabled) line += " disabled";
        out.push_back(line);
        // Children follow their parent directly, one level deeper, so the lines read in display
        // order.
        flatten(e.children, depth + 1, out);
    }
}
}  // namespace

TEST(TrayMenu, HoldsTheItemsInDisplayOrder) {
    std::vector<std::string> lines;
    flatten(trayMenu(), 1, lines);
    // Fixes ids, labels, order and the starting check marks together: of the three levels only
    // info is on.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "1 item show \"Mostrar\"",
                         "1 submenu \"Logs\"",
                         "2 item logs:open-folder \"Abrir pasta de logs\"",
                         "2 item logs:export-zip \"Exportar logs (.zip)\"",
                         "2 item logs:copy-diagnostic \"Copiar diagnóstico\"",
                         "2 item logs:clear \"Limpar logs\"",
                         "2 separator",
                         "2 submenu \"Nível de log\"",
                         "3 check logs:level:info \"Info (recomendado)\" on",
                         "3 check logs:level:debug \"Debug\" off",
                         "3 check logs:level:trace \"Trace\" off",
                         "1 separator",
                         "1 item quit \"Sair\"",
                     }));
}

TEST(TrayMenu, LogItemsSendTheirIdToEveryWindow) {
    FakeApp app;
    app.add("main");
    // The bare "logs:" is forwarded as well: the prefix alone decides, and the handler does not
    // check what follows it.
    for (const char* id : {"logs:open-folder", "logs:export-zip", "logs:copy-diagnostic", "logs:clear",
                           "logs:level:info", "logs:level:debug", "logs:level:trace", "logs:"})
        handleTrayMenuEvent(app, id);
    const auto sent = app.emitted();
    // Fatal, because sent[5] is read next. Eight ids give eight events, and index 5 is the debug
    // level, sent with its full id as the payload.
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(sent[5], (Emitted{"tray-logs-action", "logs:level:debug"}));
    for (const Emitted& e : sent) EXPECT_EQ(e.event, "tray-logs-action");

    // Ids outside the menu's families, and an emit that fails, change nothing.
    for (const char* id : {"logs", "log:clear", "Logs:clear", "", "show-all"}) handleTrayMenuEvent(app, id);
    // From here emits fail. The handler must swallow that, and a failed quit request must not turn
    // into an exit while the main window exists.
    app.emitFails = true;
    EXPECT_NO_THROW(handleTrayMenuEvent(app, "logs:clear"));
    EXPECT_NO_THROW(handleTrayMenuEvent(app, "quit"));
    EXPECT_EQ(app.emitted().size(), 8u);
    EXPECT_FALSE(app.exitCode);
}

TEST(TrayMenu, QuitAsksThePageWhileTheMainWindowExistsElseExitsWithZero) {
    FakeApp withMain;
    withMain.add("main");
    withMain.add("toast-call");
    handleTrayMenuEvent(withMain, "quit");
    // One event although two windows are open, and its payload is null.
    EXPECT_EQ(withMain.emitted(), (std::vector<Emitted>{{"request-quit", nullptr}}));
    EXPECT_TRUE(withMain.emitted()[0].payload.is_null());
    EXPECT_FALSE(withMain.exitCode);

    // A toast window has no page that could answer the quit request, so the application ends
    // directly.
    FakeApp toastsOnly;
    toastsOnly.add("toast-call");
    handleTrayMenuEvent(toastsOnly, "quit");
    EXPECT_TRUE(toastsOnly.emitted().empty());
    EXPECT_EQ(toastsOnly.exitCode, 0);
}

TEST(TrayMenu, ShowAndAReleasedLeftClickBringTheMainWindowForward) {
    using E = TrayIconEvent;
    FakeApp app;
    FakeWindow& main = app.add("main");
    main.visible = false;
    handleTrayMenuEvent(app, "show");
    EXPECT_TRUE(main.visible);

    // Only a left click on release counts. Acting on the press too would handle one click twice,
    // and the double click is ignored even with the left button up.
    const E ignored[] = {{E::Kind::Click, E::Button::Left, E::ButtonState::Down},
                         {E::Kind::Click, E::Button::Right, E::ButtonState::Up},
                         {E::Kind::Click, E::Button::Middle, E::ButtonState::Up},
                         {E::Kind::DoubleClick, E::Button::Left, E::ButtonState::Up},
                         {E::Kind::Enter},
                         {E::Kind::Move},
                         {E::Kind::Leave}};
    // The "show" entry above has already recorded operations; without this the check that ignored
    // events do nothing would fail.
    main.ops.clear();
    for (const E& e : ignored) handleTrayIconEvent(app, e);
    EXPECT_TRUE(main.ops.empty());

    handleTrayIconEvent(app, {E::Kind::Click, E::Button::Left, E::ButtonState::Up});
    EXPECT_EQ(main.ops.front(), "show");
    EXPECT_TRUE(app.emitted().empty());
}

TEST(TrayMenu, CreateHandsTheMenuToTheFacilityAndWiresItsHandlers) {
    // Keeps what createTray hands over and returns the preset failure; an empty optional means
    // success.
    struct Facility : TrayFacility {
        std::optional<std::string> failure;
        std::vector<TrayMenuEntry> menu;
        MenuHandler onMenu;
        IconHandler onIcon;
        std::optional<std::string> create(const std::vector<TrayMenuEntry>& m, MenuHandler h, IconHandler i) override {
            menu = m;
            onMenu = std::move(h);
            onIcon = std::move(i);
            return failure;
        }
    };
    FakeApp app;
    app.add("main");
    Facility facility;
    EXPECT_EQ(createTray(facility, app), std::nullopt);
    EXPECT_EQ(facility.menu.size(), trayMenu().size());
    // Called after createTray has returned, so the stored handler must still reach the application
    // by itself.
    facility.onMenu("logs:clear");
    EXPECT_EQ(app.emitted(), (std::vector<Emitted>{{"tray-logs-action", "logs:clear"}}));

    Facility broken;
    broken.failure = "no tray";
    // The facility's reason comes back to the caller unchanged.
    EXPECT_EQ(createTray(broken, app), std::optional<std::string>("no tray"));
}
