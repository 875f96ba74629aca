#pragma once
#include <string>

namespace qlm {

class QtApp;

// The framework plug-ins, in their fixed order, and the framework-core operations the pages use.
void registerPlugins(QtApp& app);
// Every command of the table.
void registerCommands(QtApp& app);
// Hands a URL to the system's default handler within the opener's scope; throws CommandError otherwise.
void openUrlInSystem(const std::string& url);
// Builds the tray icon and its menu; false with `error` set when it cannot.
bool createTray(QtApp& app, std::string& error);
// End-to-end runs only: commands that see and answer the modal dialogs the pages open.
void addDialogEndToEndHooks(QtApp& app);
// The set-up step, run once when the loop is ready and the main window exists.
bool setupApp(QtApp& app, std::string& error);

}  // namespace qlm
