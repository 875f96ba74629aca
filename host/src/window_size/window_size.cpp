#include "window_size.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "log.h"

namespace qlm {

namespace {
constexpr double kDesignWidth = 1440;
constexpr double kDesignHeight = 900;
const char* const kTarget = "quilmo_desktop_lib::window_size";

bool sameMonitor(const MonitorInfo& a, const MonitorInfo& b) {
    return a.name == b.name && a.workArea == b.workArea && a.scaleFactor == b.scaleFactor;
}
}  // namespace

Size minSizeForWorkArea(PhysicalSize workArea, double scaleFactor) {
    return {std::min(workArea.width / scaleFactor, kDesignWidth),
            std::min(workArea.height / scaleFactor, kDesignHeight)};
}

Rect firstPlacement(Size configured, Rect workArea) {
    const int width = std::max(0, std::min(static_cast<int>(std::lround(configured.width)), workArea.width));
    const int height = std::max(0, std::min(static_cast<int>(std::lround(configured.height)), workArea.height));
    return {workArea.x + (workArea.width - width) / 2, workArea.y + (workArea.height - height) / 2, width, height};
}

std::string minSizeLogLine(Size size) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "window_min_size %.0fx%.0f", size.width, size.height);
    return buf;
}

bool MinSizeCache::update(const MonitorInfo& monitor) {
    std::lock_guard guard(lock_);
    if (last_ && sameMonitor(*last_, monitor)) return false;
    last_ = monitor;
    return true;
}

void applyWindowMinSize(WindowHandle& window, MinSizeCache& cache) {
    std::optional<MonitorInfo> monitor;
    try {
        monitor = window.currentMonitor();
    } catch (const std::exception&) {
        return;
    }
    if (!monitor) return;
    // A scale factor that is not a positive normal number would give a meaningless minimum; keeping the
    // previous one is the better answer, and the cache stays as it was so valid values still apply later.
    if (!std::isnormal(monitor->scaleFactor) || monitor->scaleFactor < 0) return;
    // Updated before the size is set: a failed attempt is not retried until the monitor changes.
    if (!cache.update(*monitor)) return;

    const Size min = minSizeForWorkArea(monitor->workArea, monitor->scaleFactor);
    try {
        window.setMinSize(min);
    } catch (const std::exception& e) {
        if (log::enabled(log::Level::Warn)) log::warn(kTarget, std::string("window_min_size failed: ") + e.what());
        return;
    }
    if (log::enabled(log::Level::Info)) log::info(kTarget, minSizeLogLine(min));
}

void applyWindowMinSize(WindowHandle& window) {
    static MinSizeCache cache;
    applyWindowMinSize(window, cache);
}

}  // namespace qlm
