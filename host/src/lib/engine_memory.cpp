#include "engine_memory.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qlm {

namespace {

// The renderer's threads each take an allocator arena of their own (29 of them within minutes) and glibc
// gives back none of what they free. Over a shift of toast pages, calls and offers the renderer's heap held
// four to five times what it used. Four arenas keep that within a few megabytes, and blocks of 64 KB and more
// (decoded images, raster and message buffers) go back to the system as they are freed. The engine never
// trims its processes' heaps, and the host cannot trim another process's heap.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kTunables{{
    {"glibc.malloc.arena_max", "4"},
    {"glibc.malloc.mmap_threshold", "65536"},
}};

bool names(std::string_view list, std::string_view name) {
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const std::string_view item = list.substr(start, end - start);
        if (item.substr(0, item.find('=')) == name) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string engineMallocTunables(std::string_view inherited) {
    std::string out(inherited);
    for (const auto& [name, value] : kTunables) {
        if (names(inherited, name)) continue;
        if (!out.empty()) out += ':';
        out.append(name).append("=").append(value);
    }
    return out;
}

}  // namespace qlm
