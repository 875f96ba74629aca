#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qlm {

// The application log directory below a per-user data folder: {dataDir}/com.quilmo.desktop/logs.
// Throws std::runtime_error when `dataDir` is not an absolute path.
std::filesystem::path logDirUnder(const std::filesystem::path& dataDir);

// Where the log directory is; throws std::runtime_error carrying the cause. The host resolves it from
// `userDataDir()`, tests from a temporary folder.
using LogDirResolver = std::function<std::filesystem::path()>;

// A path as UTF-8 text, or nothing when it is not valid text (a Linux name that is not UTF-8, a Windows name
// with a lone surrogate).
std::optional<std::string> pathText(const std::filesystem::path& path);
// The same, with every part that is not valid text replaced by U+FFFD.
std::string pathTextLossy(const std::filesystem::path& path);
// Bytes as valid UTF-8: every maximal invalid sequence becomes U+FFFD.
std::string utf8Lossy(const std::string& bytes);

}  // namespace qlm
