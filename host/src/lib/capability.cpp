/*
 * Decides whether a window may run a plug-in operation and whether the path or address it names is
 * in scope. A call is judged first by window label and page origin, then by a fixed table of
 * operations. Paths are resolved through symbolic links before they are compared, and the scope
 * folders are resolved the same way, so both sides have one form. The checks keep no state between
 * calls, but path answers depend on the file system at that moment.
 */
#include "capability.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

namespace qlm {

namespace {

// The allow list, plug-in to operation names, built on first use. A name missing here is refused,
// so a new operation must be entered before a page can call it. An entry grants the name only;
// path and address scopes are separate checks.
const std::map<std::string, std::set<std::string>>& operations() {
    static const std::map<std::string, std::set<std::string>> table = {
        {"app",
         {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
          "version", "app_version", "framework_version"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"window",
         {"activity_name",
          "available_monitors",
          "close",
          "create",
          "current_monitor",
          "cursor_position",
          "destroy",
          "get_all_windows",
          "hide",
          "inner_position",
          "inner_size",
          "internal_toggle_maximize",
          "is_always_on_top",
          "is_closable",
          "is_decorated",
          "is_enabled",
          "is_focused",
          "is_fullscreen",
          "is_maximizable",
          "is_maximized",
          "is_minimizable",
          "is_minimized",
          "is_resizable",
          "is_visible",
          "maximize",
          "minimize",
          "monitor_from_point",
          "outer_position",
          "outer_size",
          "primary_monitor",
          "request_user_attention",
          "scale_factor",
          "scene_identifier",
          "set_always_on_top",
          "set_focus",
          "set_fullscreen",
          "set_skip_taskbar",
          "show",
          "start_dragging",
          "theme",
          "title",
          "toggle_maximize",
          "unmaximize",
          "unminimize"}},
        {"webview",
         {"create_webview_window", "get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"path",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"resources", {"close"}},
        {"menu",
         {"append",
          "create_default",
          "get",
          "insert",
          "is_checked",
          "is_enabled",
          "items",
          "new",
          "popup",
          "prepend",
          "remove",
          "remove_at",
          "set_accelerator",
          "set_as_app_menu",
          "set_as_help_menu_for_nsapp",
          "set_as_window_menu",
          "set_as_windows_menu_for_nsapp",
          "set_checked",
          "set_enabled",
          "set_icon",
          "set_text",
          "text"}},
        {"tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
          "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
        {"autostart", {"disable", "enable", "is_enabled"}},
        {"clipboard", {"write_text"}},
        {"dialog", {"ask", "confirm", "message", "open", "save"}},
        {"fs",
         {"exists", "mkdir", "open", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
          "read_text_file_lines_next", "write", "write_file"}},
        {"log", {"log"}},
        {"notification",
         {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
          "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
          "register_listener", "remove_active", "request_permission", "show"}},
        {"opener", {"open_path", "open_url", "reveal_item_in_dir"}},
        {"process", {"exit", "restart"}},
        {"shell", {"open"}},
        {"updater", {"check", "download", "download_and_install", "install"}},
    };
    return table;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Strictly below: the folder itself does not count. The added slash keeps "/home/ann2/x" from
// matching "/home/ann". Both arguments must already be normalised, since only text is compared. An
// empty folder matches nothing, so an unset scope folder grants nothing, and neither does "/",
// which would need a path starting with "//".
bool isBelow(const std::string& path, const std::string& dir) {
    if (dir.empty()) return false;
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return startsWith(path, d + "/") && path.size() > d.size() + 1;
}

// The prefix "toast-" is 6 characters long and needs at least one more after it, so "toast-" alone
// is refused.
bool toastLabel(const std::string& label) {
    return startsWith(label, "toast-") && label.size() > 6;
}

}  // namespace

// The origin counts before the label: a foreign page loaded into the main window has no rights,
// whatever the window is called.
bool Capability::windowCovered(const std::string& label, bool ownOrigin) {
    if (!ownOrigin) return false;
    return label == "main" || toastLabel(label);
}

// Judges only the relation between two windows; whether the operation is open to pages at all is
// decided by the table.
bool Capability::windowOpAllowed(const std::string& caller, const std::string& target, const std::string& op) {
    if (caller == "main" || caller == target) return true;
    // A toast's answer button brings the main window forward; nothing else of another window is its business.
    return target == "main" && (op == "show" || op == "unminimize" || op == "set_focus");
}

// "main" fails here even when the main window asks, because windowCovered gives rights by label.
bool Capability::creatableWindowLabel(const std::string& label) {
    return toastLabel(label);
}

bool Capability::operationAllowed(const std::string& plugin, const std::string& op) {
    auto it = operations().find(plugin);
    return it != operations().end() && it->second.count(op) != 0;
}

// "credentials" is not in the table and is settled here in full, so the general check below can
// never open it to a toast window.
bool Capability::allows(const std::string& label, bool ownOrigin, const std::string& plugin, const std::string& op) {
    // The remembered password is the main window's alone: toast windows never need it.
    if (plugin == "credentials") return ownOrigin && label == "main" && (op == "get" || op == "set" || op == "delete");
    return windowCovered(label, ownOrigin) && operationAllowed(plugin, op);
}

// Works on the text alone, without touching the disk: "/a/./b//../c/" becomes "/a/c". An empty
// result means refusal, which is why the root is returned as "/" and not as an empty string.
std::string Capability::normalizePath(const std::string& path) {
    if (path.empty() || path.front() != '/') return {};
    std::vector<std::string> parts;
    size_t i = 0;
    // The bound includes the end of the text, so the last segment is handled even without a slash
    // after it.
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string seg = path.substr(i, j - i);
        if (seg == "..") {
            // Nothing is left to climb out of: "/a/../../b" is refused, not cut down to "/b".
            if (parts.empty()) return {};
            parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::string Capability::resolvePath(const std::string& path) {
    // Checked on the text as given, before any system call could take the path as ending at the
    // NUL byte.
    if (path.find('\0') != std::string::npos) return {};
    // Used only as a test for an absolute path that stays under the root. Its result is not passed
    // on, because removing ".." by text first would lose the effect of a link before it.
    if (normalizePath(path).empty()) return {};
    // ".." is taken after the links before it, as the system does: "link/../x" is next to the link's target.
    std::error_code ec;
    // The weak form accepts a path whose last parts do not exist yet, which is needed for a file
    // about to be created.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
    if (ec) return {};
    return normalizePath(resolved.generic_string());
}

namespace {
// A scope folder as the system sees it, so that a home folder reached through a link still matches.
std::string resolvedDir(const std::string& dir) {
    if (dir.empty()) return {};
    const std::string r = Capability::resolvePath(dir);
    // If the folder cannot be resolved, its lexical form is compared instead; a relative folder
    // gives an empty string and so matches nothing.
    return r.empty() ? Capability::normalizePath(dir) : r;
}

// Expects `resolved` to come from resolvePath; the folders are resolved anew on each call.
bool belowAny(const std::string& resolved, const std::vector<std::string>& dirs) {
    for (const auto& d : dirs)
        if (isBelow(resolved, resolvedDir(d))) return true;
    return false;
}

std::string lowerExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder name: "/a.d/file" has no extension, while
    // "/a/Run.SH" gives "sh".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Items a desktop would run rather than show, on Linux and on Windows.
bool runnable(const std::string& resolved) {
    static const std::set<std::string> kinds = {"desktop", "sh",  "bash", "run", "bin", "appimage", "exe",
                                                "msi",     "bat", "cmd",  "com", "scr", "ps1",      "vbs",
                                                "js",      "jar", "lnk",  "url", "py",  "pl"};
    // The name alone is enough, whether or not the item exists or has an execute bit.
    if (kinds.count(lowerExtension(resolved))) return true;
    std::error_code ec;
    const auto st = std::filesystem::status(std::filesystem::path(resolved), ec);
    // Folders usually carry execute bits, which there mean permission to enter, so only regular
    // files go on to the permission test.
    if (ec || !std::filesystem::is_regular_file(st)) return false;
    using std::filesystem::perms;
    // One execute bit is enough, whoever it is for.
    return (st.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none;
}
}  // namespace

// Returns the resolved path and not the one given, so that the caller opens the very path that was
// checked.
std::optional<std::string> Capability::fsWritePath(const std::string& op, const std::string& path,
                                                   const ScopeDirs& dirs,
                                                   const std::vector<std::string>& grantedPaths) {
    // The table also lists reading operations such as "read_file", but with no path scope, so they
    // end here.
    if (op != "open" && op != "write" && op != "write_file") return std::nullopt;
    const std::string resolved = resolvePath(path);
    if (resolved.empty()) return std::nullopt;
    // A grant matches by its text or by the place both paths resolve to, and it also holds outside
    // the scope folders. It covers that one path, not what lies below it.
    for (const auto& granted : grantedPaths)
        if (granted == normalizePath(path) || resolvePath(granted) == resolved) return resolved;
    if (belowAny(resolved, {dirs.download, dirs.desktop, dirs.home})) return resolved;
    return std::nullopt;
}

bool Capability::fsPathAllowed(const std::string& op, const std::string& path, const ScopeDirs& dirs,
                               const std::vector<std::string>& grantedPaths) {
    return fsWritePath(op, path, dirs, grantedPaths).has_value();
}

// Unlike the download, desktop and home folders, the log folder itself is accepted along with its
// contents, so it can be opened as a whole.
bool Capability::openerPathAllowed(const std::string& path, const ScopeDirs& dirs, const std::string& logDir,
                                   bool opening) {
    const std::string resolved = resolvePath(path);
    if (resolved.empty()) return false;
    const bool inScope = belowAny(resolved, {dirs.download, dirs.desktop, dirs.home}) ||
                         resolved == resolvedDir(logDir) || belowAny(resolved, {logDir});
    if (!inScope) return false;
    // Revealing skips the test for runnable items, since the item is only shown in its folder and
    // not started.
    return !opening || !runnable(resolved);
}

// Narrower than the opener's own scope: "mailto:" and "tel:" pass there but not here.
bool Capability::newWindowUrlAllowed(const std::string& url) {
    return (startsWith(url, "http://") || startsWith(url, "https://")) && openerUrlAllowed(url);
}

bool Capability::openerUrlAllowed(const std::string& url) {
    return startsWith(url, "mailto:") || startsWith(url, "tel:") || startsWith(url, "http://") ||
           startsWith(url, "https://");
}

}  // namespace qlm
