#pragma once
#include "app_handle.h"

namespace qlm {

class CommandTable;

// The host's one way to bring the main window to the front.
void showMainWindow(AppHandle& app);

enum class WindowEventKind { CloseRequested, Other };
// Every close request hides its window and is cancelled. Returns true when the close must be prevented.
bool handleWindowEvent(WindowHandle& window, WindowEventKind kind);

void registerWindowCommands(CommandTable& table);

}  // namespace qlm
