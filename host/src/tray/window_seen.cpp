/*
 * Decides whether a window can be seen from the answers of a WindowSeenQueries, without any system
 * call of its own. Three sample points stand in for the whole area.
 */
#include "window_seen.h"

namespace qlm {

// At 144 DPI the offsets are 120 and 60.
ProbeOffsets probeOffsets(std::uint32_t dpi) {
    const std::int64_t d = dpi == 0 ? 96 : dpi;
    return {static_cast<std::int32_t>(80 * d / 96), static_cast<std::int32_t>(40 * d / 96)};
}

std::array<ScreenPoint, 3> probePoints(const ScreenRect& r, std::uint32_t dpi) {
    const ProbeOffsets o = probeOffsets(dpi);
    // Halves round toward zero; the sum is widened so that extreme coordinates cannot overflow.
    const auto midX = static_cast<std::int32_t>((std::int64_t{r.left} + r.right) / 2);
    const auto midY = static_cast<std::int32_t>((std::int64_t{r.top} + r.bottom) / 2);
    // For a 1000 by 800 window at the origin and 96 DPI: (920, 760), (500, 760), (500, 400).
    return {ScreenPoint{r.right - o.dx, r.bottom - o.dy}, ScreenPoint{midX, r.bottom - o.dy}, ScreenPoint{midX, midY}};
}

bool decideWindowSeen(WindowSeenQueries& q) {
    if (!q.visible()) return false;
    if (q.minimized()) return false;
    if (q.cloaked().value_or(false)) return false;
    // The foreground window counts as seen without testing points.
    if (q.foreground()) return true;
    const std::optional<ScreenRect> rect = q.rect();
    if (!rect) return false;
    for (const ScreenPoint& p : probePoints(*rect, q.dpi()))
        if (!q.hitsWindow(p)) return false;
    return true;
}

}  // namespace qlm
