/*
 * Works out which desktop entry handles a link scheme and whether that entry runs this very
 * executable. The check starts from the path of the running binary and the XDG directories in the
 * environment, finds the handler's entry through the mimeapps.list files and the installed
 * entries, then splits its Exec value into arguments and compares them. Order carries the
 * precedence throughout: directory lists run from highest to lowest, and the first usable match
 * wins. Nothing is cached, so each call sees the files as they are then.
 */
#include "xdg_scheme.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "deep_link.h"

namespace qlm {

namespace fs = std::filesystem;

namespace {

using Group = std::map<std::string, std::string>;
using KeyFile = std::map<std::string, Group>;

// Carriage returns are stripped too, so a file with CRLF line ends reads the same; a blank string
// gives an empty one.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Desktop-entry style key files: [Group] headers, Key=Value lines, '#' comments.
std::optional<KeyFile> readKeyFile(const fs::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    KeyFile file;
    std::string line, group;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        // A lone "[" fails the second test, so the line has at least two characters here and
        // size() - 2 cannot wrap.
        if (line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        const auto eq = line.find('=');
        // Keys before the first header are dropped. The split is at the first '=', so a value may
        // hold more: "Exec=app --mode=x %u" keeps "app --mode=x %u".
        if (eq == std::string::npos || group.empty()) continue;
        const std::string key = trim(line.substr(0, eq));
        // The first occurrence of a key counts.
        file[group].emplace(key, trim(line.substr(eq + 1)));
    }
    return file;
}

// Empty items are skipped, so "a.desktop;;b.desktop;" gives two ids.
std::vector<std::string> splitList(const std::string& value) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(value);
    while (std::getline(in, item, ';'))
        if (!(item = trim(item)).empty()) out.push_back(item);
    return out;
}

// Relative items are ignored: "share:/opt/share" gives only /opt/share. The fallback serves when
// the variable is unset, empty or has no absolute path left.
std::vector<fs::path> pathList(const char* env, const std::vector<fs::path>& fallback) {
    const char* v = std::getenv(env);
    if (!v || !*v) return fallback;
    std::vector<fs::path> out;
    std::string item;
    std::istringstream in(v);
    while (std::getline(in, item, ':'))
        if (!item.empty() && fs::path(item).is_absolute()) out.emplace_back(item);
    return out.empty() ? fallback : out;
}

// In each directory the desktop-specific lists come before the general one: with the desktop
// "kde", kde-mimeapps.list is placed ahead of mimeapps.list. Callers rely on this order.
std::vector<fs::path> mimeappsLists(const XdgDirs& d) {
    std::vector<fs::path> out;
    auto add = [&](const fs::path& dir) {
        for (const std::string& desktop : d.desktops) out.push_back(dir / (desktop + "-mimeapps.list"));
        out.push_back(dir / "mimeapps.list");
    };
    add(d.configHome);
    for (const auto& dir : d.configDirs) add(dir);
    add(d.dataHome / "applications");
    for (const auto& dir : d.dataDirs) add(dir / "applications");
    return out;
}

std::vector<fs::path> applicationDirs(const XdgDirs& d) {
    std::vector<fs::path> out{d.dataHome / "applications"};
    for (const auto& dir : d.dataDirs) out.push_back(dir / "applications");
    return out;
}

// The installed entry for a desktop id; entries marked Hidden count as removed.
std::optional<fs::path> installedEntry(const XdgDirs& d, const std::string& id) {
    // An id must be a plain file name with something before the 8 characters of ".desktop". The
    // length test comes before compare so that size() - 8 cannot wrap.
    if (id.find('/') != std::string::npos || id.size() < 9 || id.compare(id.size() - 8, 8, ".desktop") != 0)
        return std::nullopt;
    for (const fs::path& dir : applicationDirs(d)) {
        const fs::path candidate = dir / id;
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec)) continue;
        auto file = readKeyFile(candidate);
        if (!file) continue;
        const Group& entry = (*file)["Desktop Entry"];
        auto hidden = entry.find("Hidden");
        // The search ends here instead of going on, so a Hidden entry in the user's directory also
        // masks a system entry with the same id.
        if (hidden != entry.end() && hidden->second == "true") return std::nullopt;
        return candidate;
    }
    return std::nullopt;
}

// The string escapes of desktop entry values.
std::string unescapeValue(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        switch (s[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            // An unknown escape keeps its backslash, which leaves sequences such as \" for
            // splitExec to interpret.
            default:
                out += '\\';
                out += s[i];
                break;
        }
    }
    return out;
}

// The Exec key's own quoting: blanks separate arguments, double quotes group them, and inside quotes
// a backslash escapes '"', '`', '$' and '\'.
std::optional<std::vector<std::string>> splitExec(const std::string& exec) {
    std::vector<std::string> args;
    std::string current;
    // inArg is kept apart from current so that a quoted empty string still counts as an argument.
    // Quotes may also open mid-word: a"b c"d is the single argument "ab cd".
    bool inArg = false, quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size() && std::string("\"`$\\").find(exec[i + 1]) != std::string::npos) {
                current += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t') {
            if (inArg) args.push_back(current);
            current.clear();
            inArg = false;
        } else if (c == '"') {
            quoted = inArg = true;
        } else {
            current += c;
            inArg = true;
        }
    }
    // A quote left open makes the whole command unusable, not just its last argument.
    if (quoted) return std::nullopt;
    if (inArg) args.push_back(current);
    return args;
}

}  // namespace

XdgDirs XdgDirs::fromEnvironment() {
    XdgDirs d;
    const char* home = std::getenv("HOME");
    const fs::path h = home ? fs::path(home) : fs::path("/");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    d.configHome = config && *config ? fs::path(config) : h / ".config";
    const char* data = std::getenv("XDG_DATA_HOME");
    d.dataHome = data && *data ? fs::path(data) : h / ".local" / "share";
    d.configDirs = pathList("XDG_CONFIG_DIRS", {"/etc/xdg"});
    d.dataDirs = pathList("XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"});
    if (const char* desktop = std::getenv("XDG_CURRENT_DESKTOP")) {
        std::string item;
        std::istringstream in(desktop);
        while (std::getline(in, item, ':')) {
            // The cast to unsigned char is needed because tolower is undefined for negative
            // values, which a plain char can hold.
            for (char& c : item) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (!item.empty()) d.desktops.push_back(item);
        }
    }
    return d;
}

std::optional<fs::path> schemeHandlerEntry(const XdgDirs& dirs, const std::string& scheme) {
    const std::string type = "x-scheme-handler/" + scheme;
    std::vector<KeyFile> lists;
    for (const fs::path& p : mimeappsLists(dirs))
        if (auto f = readKeyFile(p)) lists.push_back(std::move(*f));

    // An id whose entry is not installed is passed over, and the next one in the same list, then
    // in later lists, is tried.
    for (KeyFile& f : lists)
        for (const std::string& id : splitList(f["Default Applications"][type]))
            if (auto entry = installedEntry(dirs, id)) return entry;

    // Removals from every list are gathered before additions are looked at, so a removal counts
    // wherever it stands. They do not affect the default applications above.
    std::set<std::string> removed;
    for (KeyFile& f : lists)
        for (const std::string& id : splitList(f["Removed Associations"][type])) removed.insert(id);
    for (KeyFile& f : lists)
        for (const std::string& id : splitList(f["Added Associations"][type]))
            if (!removed.count(id))
                if (auto entry = installedEntry(dirs, id)) return entry;

    for (const fs::path& dir : applicationDirs(dirs)) {
        std::error_code ec;
        // Directory iteration has no fixed order; the sorted set makes the choice repeatable when
        // several entries list the type. A directory that cannot be read sets ec and yields no
        // entries.
        std::set<fs::path> entries;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".desktop") entries.insert(it->path());
        for (const fs::path& p : entries) {
            const std::string id = p.filename().string();
            if (removed.count(id)) continue;
            auto file = readKeyFile(p);
            if (!file) continue;
            // The id must resolve back to this same file. Otherwise an entry of the same name in
            // an earlier directory shadows it, or marks it as Hidden, and this copy does not
            // count.
            for (const std::string& t : splitList((*file)["Desktop Entry"]["MimeType"]))
                if (t == type)
                    if (auto entry = installedEntry(dirs, id); entry && *entry == p) return entry;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> desktopEntryExec(const fs::path& entry) {
    auto file = readKeyFile(entry);
    if (!file) return std::nullopt;
    const Group& group = (*file)["Desktop Entry"];
    auto exec = group.find("Exec");
    if (exec == group.end()) return std::nullopt;
    // Value escapes are undone before the quoting is read: "\\$" in quotes in the file becomes
    // "\$", which splitExec turns into "$". Field codes such as %u stay in the arguments as
    // written.
    return splitExec(unescapeValue(exec->second));
}

bool schemeRegisteredFor(const XdgDirs& dirs, const std::string& scheme, const fs::path& executable) {
    const auto entry = schemeHandlerEntry(dirs, scheme);
    if (!entry) return false;
    const auto args = desktopEntryExec(*entry);
    // Exactly the program and the link: "/opt/app %u" can match, while "/opt/app --flag %u"
    // cannot. The path is compared as text, so a bare program name or a symlink to the executable
    // does not match.
    if (!args || args->size() != 2) return false;
    return (*args)[0] == executable.string() && ((*args)[1] == "%u" || (*args)[1] == "%U");
}

bool deepLinkSchemeRegistered(const std::string& scheme) {
    std::error_code ec;
    // On Linux this link names the running binary with its symlinks resolved. If it cannot be
    // read, the scheme is reported as not registered.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return false;
    return schemeRegisteredFor(XdgDirs::fromEnvironment(), scheme, exe);
}

}  // namespace qlm
