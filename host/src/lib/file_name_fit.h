#pragma once
#include <cstddef>
#include <string>

namespace qlm {

// How long a name may be where files are written. Linux file systems count a path segment in bytes of its
// UTF-8 form; Windows counts UTF-16 units, per segment and (without long-path support, which most programs
// that open the file later lack) over the whole path.
struct NameLimits {
    bool utf16 = false;         // count UTF-16 units instead of bytes
    std::size_t segment = 255;  // the longest name of one file
    std::size_t path = 0;       // the longest whole path; 0 for no limit of its own
    bool backslash = false;     // "\" separates segments too
};

inline constexpr NameLimits kLinuxNameLimits{false, 255, 0, false};
// 255 units a segment; MAX_PATH (260) less the terminating NUL for the path.
inline constexpr NameLimits kWindowsNameLimits{true, 255, 259, true};

// The limits of the OS this host was built for.
NameLimits nameLimitsOfThisOs();

// The path (UTF-8) with its last segment shortened to fit `limits`: the end of the name before its
// extension is cut on a character boundary and the extension is kept, unless it alone leaves no room, in
// which case the whole name is cut. A path that fits, or whose folder leaves no room for any name, comes
// back unchanged.
std::string fitPathToLimits(const std::string& path, const NameLimits& limits = nameLimitsOfThisOs());

}  // namespace qlm
