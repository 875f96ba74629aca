#pragma once
#include <optional>
#include <string>
#include <vector>

namespace qlm {

// The folders the file-system scope names; resolved by the platform layer.
struct ScopeDirs {
    std::string download;
    std::string desktop;
    std::string home;
};

// Which window may call which plug-in operation, with the path and URL scopes. Checked by the host on
// every plug-in call before it reaches the plug-in.
class Capability {
public:
    // Windows labelled "main" or "toast-*", on a page the application served itself.
    static bool windowCovered(const std::string& label, bool ownOrigin);
    static bool operationAllowed(const std::string& plugin, const std::string& op);
    // Both checks together.
    static bool allows(const std::string& label, bool ownOrigin, const std::string& plugin, const std::string& op);

    // Whether the window labelled `caller` may apply the window operation `op` to the window labelled
    // `target`: the main window to any window, any window to itself, and a toast to the main window only
    // what brings it forward (show, unminimize, set_focus), never what closes, hides or removes it.
    static bool windowOpAllowed(const std::string& caller, const std::string& target, const std::string& op);
    // The labels a new window may be given: those of the toast kind only, whoever asks, so that no page can
    // make a window that holds the main window's rights.
    static bool creatableWindowLabel(const std::string& label);

    // File-system path scope for `open`, `write` and `write_file`: below $DOWNLOAD, $DESKTOP or $HOME, or a
    // path that a save dialog returned in this run (`grantedPaths`). Other operations have an empty scope.
    static bool fsPathAllowed(const std::string& op, const std::string& path, const ScopeDirs& dirs,
                              const std::vector<std::string>& grantedPaths);
    // The path to open for `open`, `write` and `write_file`, checked as the system will see it: symbolic
    // links resolved, so a link inside a scope folder that points elsewhere does not widen the scope.
    // Nothing when the path is refused (outside the scope, not absolute, or holding a NUL byte, which the
    // system call would take as the end of the path).
    static std::optional<std::string> fsWritePath(const std::string& op, const std::string& path, const ScopeDirs& dirs,
                                                  const std::vector<std::string>& grantedPaths);

    // Opener URL scope: mailto:, tel:, http:// and https:// only.
    static bool openerUrlAllowed(const std::string& url);
    // A new window a page asks for (window.open) never opens in the application: a web address goes to
    // the system's browser through the opener, anything else is refused.
    static bool newWindowUrlAllowed(const std::string& url);
    // Opener path scope (`open_path`, `reveal_item_in_dir`): the resolved path lies below one of the file
    // system scope's folders or the log folder. `opening` adds that the item itself is handed to the
    // desktop, which then never gets an executable, a script or a desktop entry.
    static bool openerPathAllowed(const std::string& path, const ScopeDirs& dirs, const std::string& logDir,
                                  bool opening);

    // The path with "." and "..", repeated separators and symbolic links resolved; the part that does not
    // exist yet is kept as written. Empty when it is not absolute, holds a NUL byte or climbs above the root.
    static std::string resolvePath(const std::string& path);

    // Lexically normalises an absolute path ("." and ".." removed); empty when it is not absolute or
    // climbs above the root.
    static std::string normalizePath(const std::string& path);
};

}  // namespace qlm
