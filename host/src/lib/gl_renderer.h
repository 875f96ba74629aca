#pragma once
#include <string_view>

namespace qlm {

// Whether the OpenGL renderer named `renderer` (GL_RENDERER) draws on the processor rather than a
// graphics card: Mesa's llvmpipe and softpipe, SwiftShader, Windows' basic render driver and GDI's OpenGL.
bool softwareGlRenderer(std::string_view renderer);

}  // namespace qlm
