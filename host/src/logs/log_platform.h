#pragma once
#include <filesystem>

namespace qlm {

// The per-user application data folder of this OS: Local AppData on Windows, the XDG data home on Linux.
// Throws std::runtime_error carrying the cause when the OS cannot name it. One implementation per OS.
std::filesystem::path userDataDir();

// Shows a folder in the system's file manager. Throws std::runtime_error carrying the cause.
void openFolderInFileManager(const std::filesystem::path& dir);

}  // namespace qlm
