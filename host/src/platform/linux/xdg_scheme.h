#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qlm {

// The XDG base directories the MIME association lookup walks, highest precedence first in each list.
struct XdgDirs {
    std::filesystem::path configHome;
    std::vector<std::filesystem::path> configDirs;
    std::filesystem::path dataHome;
    std::vector<std::filesystem::path> dataDirs;
    // XDG_CURRENT_DESKTOP's names in lower case, for the "<desktop>-mimeapps.list" files.
    std::vector<std::string> desktops;

    static XdgDirs fromEnvironment();
};

// The desktop entry that opens "x-scheme-handler/<scheme>" links, by the MIME association rules:
// the default applications first, then added associations, then entries listing the type.
std::optional<std::filesystem::path> schemeHandlerEntry(const XdgDirs& dirs, const std::string& scheme);

// The argument list of a desktop entry's Exec key, unquoted; nullopt when the entry has none.
std::optional<std::vector<std::string>> desktopEntryExec(const std::filesystem::path& entry);

// True when the scheme's handler runs exactly this executable with the link as its one argument.
bool schemeRegisteredFor(const XdgDirs& dirs, const std::string& scheme, const std::filesystem::path& executable);

}  // namespace qlm
