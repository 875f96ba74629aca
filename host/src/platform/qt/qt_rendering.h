#pragma once

namespace qlm {

// Chooses how the windows draw their web views, once the application object exists and before any web
// view does: where OpenGL is only a software rasteriser, without it.
void chooseWebViewDrawing();

}  // namespace qlm
