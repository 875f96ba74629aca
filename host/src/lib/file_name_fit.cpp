/*
 * Shortens the last segment of a path until it meets the segment limit and, where there is one,
 * the whole-path limit. Measuring and cutting use the same count, UTF-8 bytes or UTF-16 units, so
 * a name cut to the room also measures within it. The folder part is never altered; its length
 * only reduces the room left for the name.
 */
#include "file_name_fit.h"

#include <string_view>

namespace qlm {

namespace {

bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of `text` as the limits count it. A four-byte UTF-8 sequence is a surrogate pair in UTF-16.
std::size_t units(std::string_view text, bool utf16) {
    if (!utf16) return text.size();
    std::size_t n = 0;
    for (unsigned char c : text) {
        if (continuation(c)) continue;
        // A lead byte of 0xF0 or above opens a four-byte sequence, so one ASCII letter followed by
        // one emoji is 5 bytes but 3 units.
        n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

// The longest start of `text` that takes at most `room` units and ends on a character boundary.
std::string_view cutTo(std::string_view text, std::size_t room, bool utf16) {
    std::size_t end = 0;
    std::size_t used = 0;
    while (end < text.size()) {
        std::size_t next = end + 1;
        while (next < text.size() && continuation(static_cast<unsigned char>(text[next]))) ++next;
        const std::size_t cost = utf16 ? units(text.substr(end, next - end), true) : next - end;
        if (used + cost > room) break;
        used += cost;
        end = next;
    }
    return text.substr(0, end);
}

}  // namespace

NameLimits nameLimitsOfThisOs() {
#ifdef _WIN32
    return kWindowsNameLimits;
#else
    return kLinuxNameLimits;
#endif
}

std::string fitPathToLimits(const std::string& path, const NameLimits& limits) {
    const std::size_t sep = limits.backslash ? path.find_last_of("/\\") : path.find_last_of('/');
    const std::size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
    const std::string_view folder(path.data(), nameStart);
    const std::string_view name(path.data() + nameStart, path.size() - nameStart);
    std::size_t room = limits.segment;
    if (limits.path > 0) {
        const std::size_t folderUnits = units(folder, limits.utf16);
        if (folderUnits >= limits.path) return path;
        // With the Windows limits, a folder of 200 units leaves min(255, 259 - 200) = 59 units for
        // the name.
        room = std::min(room, limits.path - folderUnits);
    }
    if (units(name, limits.utf16) <= room) return path;

    const std::size_t dot = name.rfind('.');
    std::string_view stem = name;
    std::string_view ext;
    // A dot at index 0 starts no extension, so ".profile" is cut as a plain name.
    if (dot != std::string_view::npos && dot > 0) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    const std::size_t extUnits = units(ext, limits.utf16);
    std::string fitted;
    if (!ext.empty() && extUnits < room) {
        // With room 10, "longfilename.txt" keeps 10 - 4 = 6 units of its stem and becomes
        // "longfi.txt".
        const std::string_view kept = cutTo(stem, room - extUnits, limits.utf16);
        if (!kept.empty()) fitted.append(kept).append(ext);
    }
    if (fitted.empty()) fitted = std::string(cutTo(name, room, limits.utf16));
    // Not even the first character fits in the room.
    if (fitted.empty()) return path;
    return std::string(folder) + fitted;
}

}  // namespace qlm
