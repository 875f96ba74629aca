#pragma once
#include <mutex>
#include <optional>
#include <string>

#include "app_handle.h"

namespace qlm {

// The minimum size a window should have on a monitor with this work area (physical pixels) and scale
// factor: the work area in logical pixels, capped at the 1440 x 900 design size. Not rounded.
Size minSizeForWorkArea(PhysicalSize workArea, double scaleFactor);

// Where a window first opens on a work area (logical pixels): the configured size, made no larger than the
// work area, centred on it. A small laptop screen would otherwise get a window whose edges, and the page's own
// window buttons with them, lie off the screen.
Rect firstPlacement(Size configured, Rect workArea);

// The log text for a minimum size, each side rounded to the nearest whole number: "window_min_size 1440x826".
std::string minSizeLogLine(Size size);

// The last monitor values the minimum size was applied for. Dragging a window sends a stream of moves;
// the cache lets all but the first on one monitor cost nothing.
class MinSizeCache {
public:
    // True when these values differ from the stored ones, which they then replace.
    bool update(const MonitorInfo& monitor);

private:
    std::mutex lock_;
    std::optional<MonitorInfo> last_;
};

// Fits the window's minimum size to its current monitor. Failures are logged, never returned.
void applyWindowMinSize(WindowHandle& window, MinSizeCache& cache);
// The same with the one cache of the process.
void applyWindowMinSize(WindowHandle& window);

}  // namespace qlm
