#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace qlm {

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

struct ScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct ProbeOffsets {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    bool operator==(const ProbeOffsets&) const = default;
};

// 80 and 40 logical pixels at the window's DPI, in integer arithmetic; a DPI read as 0 counts as 96.
ProbeOffsets probeOffsets(std::uint32_t dpi);

// The points that must all land on the window: near the bottom-right corner, the bottom centre and the
// centre, in that order. Toasts appear at the bottom right, so that corner is tried first.
std::array<ScreenPoint, 3> probePoints(const ScreenRect& rect, std::uint32_t dpi);

// What the window system can tell about one window. Each OS answers these from its own calls.
class WindowSeenQueries {
public:
    virtual ~WindowSeenQueries() = default;
    virtual bool visible() = 0;
    virtual bool minimized() = 0;
    // Hidden by the compositor (another virtual desktop, for example); nullopt when it cannot be told.
    virtual std::optional<bool> cloaked() = 0;
    virtual bool foreground() = 0;
    // The window's rectangle in screen pixels; nullopt when it cannot be read.
    virtual std::optional<ScreenRect> rect() = 0;
    // The window's DPI; 0 when it cannot be read.
    virtual std::uint32_t dpi() = 0;
    // Whether the top-level window under this screen point is this window.
    virtual bool hitsWindow(ScreenPoint point) = 0;
};

// Whether the user can actually see the window: the cheapest checks first, the first that decides answers.
bool decideWindowSeen(WindowSeenQueries& queries);

// The OS's answer for a native window handle; each platform defines it once.
bool isWindowSeenByUser(std::uintptr_t nativeHandle);

}  // namespace qlm
