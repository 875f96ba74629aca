#pragma once
#include <filesystem>
#include <string>

namespace qlm {

// The entry that starts the program when the user logs on: it runs the executable with no arguments.
// One implementation per OS (an XDG autostart entry on Linux, the per-user Run key on Windows). Each
// throws std::runtime_error carrying the cause.
void enableAutostart(const std::filesystem::path& exe);
void disableAutostart();
bool autostartEnabled();

// The XDG desktop entry that starts `exe` with no arguments.
std::string autostartDesktopEntry(const std::filesystem::path& exe);
// `path` quoted for a desktop entry's Exec key.
std::string desktopExecQuote(const std::string& path);

}  // namespace qlm
