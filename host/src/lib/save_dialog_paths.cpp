#include "save_dialog_paths.h"

#include <algorithm>

#include "capability.h"

namespace qlm {

std::vector<std::string>& saveDialogPaths() {
    static std::vector<std::string> paths;
    return paths;
}

bool saveDialogReturned(const std::string& path) {
    // Only the very text the dialog gave: "." or ".." through a linked folder could lead somewhere else than
    // its lexical reading.
    const std::string normal = Capability::normalizePath(path);
    if (normal.empty() || normal != path) return false;
    const auto& paths = saveDialogPaths();
    return std::find(paths.begin(), paths.end(), normal) != paths.end();
}

}  // namespace qlm
