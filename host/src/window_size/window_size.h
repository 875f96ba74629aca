#pragma once
#include "app_handle.h"

namespace qlm {

// Replaces the main window's minimum size by the smaller of 1440 x 900 and the monitor's work area.
void applyWindowMinSize(WindowHandle& window);

}  // namespace qlm
