#pragma once
#include <cstdint>
#include <functional>

#include "app_handle.h"

namespace qlm {

class CommandTable;

// The host's one way to bring the main window to the front (tray, deep links, a later start, the page).
// Every step that fails is skipped; the caller never sees an error.
void showMainWindow(AppHandle& app);

enum class WindowEventKind { CloseRequested, Moved, ScaleFactorChanged, Other };

// Installed for every window. Returns true when the event was a close request that must be cancelled:
// a close only ever hides the window, and the program lives on in the tray. Where the desktop shows no
// tray, closing the main window minimises it instead, so that the user can always bring it back and quit.
bool handleWindowEvent(AppHandle& app, WindowHandle& window, WindowEventKind kind);

// Called when the desktop's tray has gone away: a main window hidden to it comes back, minimised.
void trayLost(AppHandle& app);

// Answers whether the user can see the main window, from the OS probe given a native handle.
using WindowSeenProbe = std::function<bool(std::uintptr_t nativeHandle)>;
bool mainWindowSeen(AppHandle& app, const WindowSeenProbe& probe);

void registerWindowCommands(CommandTable& table, WindowSeenProbe probe);

}  // namespace qlm
