#include "window_size.h"

#include <algorithm>

namespace qlm {

void applyWindowMinSize(WindowHandle& window) {
    Size min{1440, 900};
    if (auto area = window.monitorWorkArea()) {
        const double f = window.scaleFactor() > 0 ? window.scaleFactor() : 1.0;
        min.width = std::min(min.width, area->width / f);
        min.height = std::min(min.height, area->height / f);
    }
    window.setMinSize(min);
}

}  // namespace qlm
