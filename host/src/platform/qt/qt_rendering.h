#pragma once
#include <string>

namespace qlm {

// Chooses how the windows draw their web views, once the application object exists and before any web
// view does: where OpenGL is only a software rasteriser, without it.
void chooseWebViewDrawing();

// The backend `chooseWebViewDrawing` chose and why, as the start-up log line gives it (empty before then).
const std::string& webViewDrawingChoice();

}  // namespace qlm
