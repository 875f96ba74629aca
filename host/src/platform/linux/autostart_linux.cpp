// The XDG autostart entry: a desktop entry in the user's autostart folder, which session managers run at log-on.
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "app_config.h"
#include "autostart.h"

namespace qlm {

namespace fs = std::filesystem;

namespace {

// XDG_CONFIG_HOME counts only when it is an absolute path; a relative or empty value falls back to
// $HOME/.config, as the XDG rules ask. Throws when neither gives a base folder.
fs::path entryPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (config && *config == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) throw std::runtime_error("failed to find the autostart folder: HOME is not set");
        base = fs::path(home) / ".config";
    }
    return base / "autostart" / (std::string(AppIdentity::packageName) + ".desktop");
}

// An entry can stay in place yet be switched off by either of these lines. A file that cannot be
// opened reads as not hidden.
bool hiddenEntry(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return true;
    return false;
}

}  // namespace

void enableAutostart(const fs::path& exe) {
    const fs::path path = entryPath();
    const std::string entry = autostartDesktopEntry(exe);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) throw std::runtime_error("failed to create " + path.parent_path().string() + ": " + ec.message());
    // Written aside and renamed, so that a session manager never reads half an entry.
    const fs::path tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << entry;
        // Closing before the check flushes the buffer, so a full disk shows up as a failed stream
        // here; the destructor would swallow that error.
        out.close();
        if (!out) throw std::runtime_error("failed to write " + tmp.string());
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw std::runtime_error("failed to write " + path.string());
    }
}

void disableAutostart() {
    const fs::path path = entryPath();
    std::error_code ec;
    // A missing file is not an error for fs::remove, so switching autostart off twice succeeds.
    fs::remove(path, ec);
    if (ec) throw std::runtime_error("failed to remove " + path.string() + ": " + ec.message());
}

bool autostartEnabled() {
    const fs::path path = entryPath();
    std::error_code ec;
    // A failed file lookup counts as not enabled, but entryPath can still throw.
    return fs::is_regular_file(path, ec) && !hiddenEntry(path);
}

}  // namespace qlm
