#pragma once
#include <string>
#include <vector>

namespace qlm {

// The paths (normalised) that a save dialog returned during this run: the only places outside the file-system
// scope that the page may have written, and the only targets of the logs ZIP. Main thread only.
std::vector<std::string>& saveDialogPaths();

// Whether `path` is exactly one of them (a path that is not already in normal form never is).
bool saveDialogReturned(const std::string& path);

}  // namespace qlm
