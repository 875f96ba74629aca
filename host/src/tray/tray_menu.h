#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_handle.h"

namespace qlm {

// One entry of the tray's native menu.
struct TrayMenuEntry {
    enum class Kind { Item, CheckItem, Separator, Submenu };
    Kind kind = Kind::Item;
    // Empty for separators and submenus.
    std::string id;
    std::string label;
    bool enabled = true;
    bool checked = false;
    std::vector<TrayMenuEntry> children;
};

// The tray menu in display order. The check marks are set once here; the host never changes them later.
std::vector<TrayMenuEntry> trayMenu();

// What a tray icon reports besides menu choices.
struct TrayIconEvent {
    enum class Kind { Click, DoubleClick, Enter, Move, Leave };
    enum class Button { Left, Right, Middle };
    enum class ButtonState { Up, Down };
    Kind kind = Kind::Click;
    Button button = Button::Left;
    ButtonState state = ButtonState::Up;
};

void handleTrayMenuEvent(AppHandle& app, const std::string& id);
void handleTrayIconEvent(AppHandle& app, const TrayIconEvent& event);

// The window system's tray: shows an icon with the menu and reports choices and icon events.
class TrayFacility {
public:
    using MenuHandler = std::function<void(const std::string& id)>;
    using IconHandler = std::function<void(const TrayIconEvent&)>;
    virtual ~TrayFacility() = default;
    // Returns the error's text when the menu or the icon cannot be made.
    virtual std::optional<std::string> create(const std::vector<TrayMenuEntry>& menu, MenuHandler onMenu,
                                              IconHandler onIcon) = 0;
};

// Builds the tray icon with its menu and handlers; the error of the facility, if any, is returned.
std::optional<std::string> createTray(TrayFacility& facility, AppHandle& app);

}  // namespace qlm
