/*
 * Checks how a window's minimum size follows the monitor it is on, and where a window is first
 * placed. A fake window hands its monitor to applyWindowMinSize, which asks the cache whether that
 * monitor differs from the last one, then sets the size and logs one line. The tests read the
 * result back from the window's recorded sizes and operations and from the captured log. First
 * placement is plain arithmetic on rectangles and needs neither.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "captured_log.h"
#include "fake_app.h"
#include "window_size.h"

using namespace qlm;

namespace {
const char* const kTarget = "quilmo_desktop_lib::window_size";

// The size is in physical pixels; dividing by the scale gives the logical size that the minimum is
// compared in.
MonitorInfo monitor(std::optional<std::string> name, std::uint32_t w, std::uint32_t h, double scale) {
    return MonitorInfo{std::move(name), {w, h}, scale};
}
}  // namespace

TEST(WindowMinSize, FitsTheWorkAreaUpToTheDesignSize) {
    struct Case {
        PhysicalSize area;
        double scale;
        Size min;
        const char* line;
    };
    // The minimum is the smaller of 1440x900 and the area divided by the scale, side by side.
    // Third case: 1920 / 1.25 = 1536, cut to 1440, while 1032 / 1.25 = 825.6 stays fractional and
    // is rounded to 826 only in the log line.
    const Case cases[] = {
        {{1920, 1040}, 1.0, {1440, 900}, "window_min_size 1440x900"},
        {{1366, 728}, 1.0, {1366, 728}, "window_min_size 1366x728"},
        {{1920, 1032}, 1.25, {1440, 825.6}, "window_min_size 1440x826"},
        {{2560, 1400}, 2.0, {1280, 700}, "window_min_size 1280x700"},
    };
    for (const Case& c : cases) {
        CapturedLog log;
        // A fresh cache for each case, so that one case's monitor cannot suppress the next.
        MinSizeCache cache;
        FakeWindow w("main");
        w.monitor = monitor("DISPLAY1", c.area.width, c.area.height, c.scale);
        applyWindowMinSize(w, cache);
        ASSERT_EQ(w.minSizes.size(), 1u) << c.line;
        EXPECT_DOUBLE_EQ(w.minSizes[0].width, c.min.width) << c.line;
        EXPECT_DOUBLE_EQ(w.minSizes[0].height, c.min.height) << c.line;
        EXPECT_EQ(log.messages(kTarget), std::vector<std::string>{c.line});
    }
}

TEST(WindowMinSize, AppliesOncePerMonitorAndAgainWhenAnyValueChanges) {
    CapturedLog log;
    MinSizeCache cache;
    FakeWindow w("main");
    const MonitorInfo first = monitor("DISPLAY1", 1920, 1040, 1.0);
    w.monitor = first;
    applyWindowMinSize(w, cache);
    applyWindowMinSize(w, cache);  // dragging within one monitor
    EXPECT_EQ(w.minSizes.size(), 1u);

    // Each field on its own counts as another monitor; moving back applies again.
    for (const MonitorInfo& other : {monitor("DISPLAY2", 1920, 1040, 1.0), monitor(std::nullopt, 1920, 1040, 1.0),
                                     monitor("DISPLAY1", 1920, 1000, 1.0), monitor("DISPLAY1", 1920, 1040, 1.5)}) {
        const size_t before = w.minSizes.size();
        w.monitor = other;
        applyWindowMinSize(w, cache);
        w.monitor = first;
        applyWindowMinSize(w, cache);
        // One size for the other monitor and one for the return: the cache compares with the last
        // monitor only, not with all it has met.
        EXPECT_EQ(w.minSizes.size(), before + 2);
    }
    EXPECT_EQ(log.messages(kTarget).size(), w.minSizes.size());
}

TEST(WindowMinSize, AbsentNameEqualsAbsentName) {
    MinSizeCache cache;
    // An empty cache is not the same as a nameless monitor, so the first update still reports a
    // change.
    EXPECT_TRUE(cache.update(monitor(std::nullopt, 800, 600, 1.0)));
    EXPECT_FALSE(cache.update(monitor(std::nullopt, 800, 600, 1.0)));
}

TEST(WindowMinSize, FailedUpdateIsLoggedAsWarningAndNotRetriedOnTheSameMonitor) {
    CapturedLog log;
    MinSizeCache cache;
    FakeWindow w("main");
    w.monitor = monitor("DISPLAY1", 1366, 728, 1.0);
    w.failing = {"set_min_size"};
    applyWindowMinSize(w, cache);
    applyWindowMinSize(w, cache);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].target, kTarget);
    EXPECT_EQ(lines[0].level, spdlog::level::warn);
    EXPECT_EQ(lines[0].message, "window_min_size failed: set_min_size failed");
    // The cache takes the monitor in even though setting the size fails; otherwise each move of
    // the window would repeat the warning.
    EXPECT_EQ(std::count(w.ops.begin(), w.ops.end(), "set_min_size"), 1);
}

TEST(WindowMinSize, NoMonitorOrUnusableScaleChangesNothing) {
    CapturedLog log;
    MinSizeCache cache;
    FakeWindow w("main");
    w.monitor = std::nullopt;
    applyWindowMinSize(w, cache);
    w.failing = {"current_monitor"};
    applyWindowMinSize(w, cache);
    w.failing.clear();
    // None of these can serve as a divisor for a size, so they must be turned away before the
    // cache sees them.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        w.monitor = monitor("DISPLAY1", 1920, 1040, bad);
        applyWindowMinSize(w, cache);
    }
    EXPECT_TRUE(w.minSizes.empty());
    EXPECT_TRUE(log.lines().empty());
    // The skipped values left the cache alone: the first good reading still applies.
    w.monitor = monitor("DISPLAY1", 1920, 1040, 1.0);
    applyWindowMinSize(w, cache);
    EXPECT_EQ(w.minSizes.size(), 1u);
}

TEST(WindowFirstPlacement, FitsTheWorkAreaAndCentresOnIt) {
    struct Case {
        Size configured;
        Rect area;
        Rect placed;
    };
    // A side is the smaller of configured and available, and half of what is left over goes before
    // it. Third case: x = 1920 + (1600 - 1440) / 2 = 2000, while the height is cut to 860 and y
    // stays 40.
    const Case cases[] = {
        // A large screen keeps the configured size, centred.
        {{1440, 900}, {0, 0, 1920, 1040}, {240, 70, 1440, 900}},
        // A small laptop: the whole work area, never a negative corner.
        {{1440, 900}, {0, 0, 1024, 700}, {0, 0, 1024, 700}},
        // Only the side that does not fit shrinks; a work area that does not start at 0 (a bar on the left
        // or on top, or a second monitor) is kept.
        {{1440, 900}, {1920, 40, 1600, 860}, {2000, 40, 1440, 860}},
        {{1440, 900}, {64, 0, 1366, 728}, {64, 0, 1366, 728}},
    };
    for (const Case& c : cases) {
        const Rect got = firstPlacement(c.configured, c.area);
        EXPECT_EQ(got, c.placed) << c.area.width << "x" << c.area.height << " at " << c.area.x << "," << c.area.y;
    }
}
