#pragma once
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

    // File-system path scope for `open`, `write` and `write_file`: below $DOWNLOAD, $DESKTOP or $HOME, or a
    // path that a save dialog returned in this run (`grantedPaths`). Other operations have an empty scope.
    static bool fsPathAllowed(const std::string& op, const std::string& path, const ScopeDirs& dirs,
                              const std::vector<std::string>& grantedPaths);
    // Opener URL scope: mailto:, tel:, http:// and https:// only.
    static bool openerUrlAllowed(const std::string& url);

    // Lexically normalises an absolute path ("." and ".." removed); empty when it is not absolute or
    // climbs above the root.
    static std::string normalizePath(const std::string& path);
};

}  // namespace qlm
