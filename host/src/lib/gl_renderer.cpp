/*
 * Recognises software OpenGL renderers by searching the lowercased renderer string for known
 * names, so version text around a name does not matter and an empty string matches none.
 */
#include "gl_renderer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace qlm {

bool softwareGlRenderer(std::string_view renderer) {
    std::string lower(renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 6> kSoftware = {
        "llvmpipe", "softpipe", "swiftshader", "software rasterizer", "gdi generic", "basic render driver"};
    return std::any_of(kSoftware.begin(), kSoftware.end(),
                       [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

}  // namespace qlm
