/*
 * Checks the decision whether a user can see a window, and the screen points it rests on. Cheap
 * questions come first: hidden, minimized or cloaked ends with no, foreground ends with yes. A
 * background window is then probed at three points inside its rectangle, and one covered point is
 * enough for no. A fake set of queries records the questions, so the tests fix their order as well
 * as the answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_seen.h"

using namespace qlm;

// The offsets are 80 and 40 at 96 dpi, scaled by dpi / 96 and cut to whole pixels. At 100 dpi that
// is 83.3 and 41.7, giving 83 and 41.
TEST(WindowSeenProbe, OffsetsScaleWithDpiAndZeroCountsAs96) {
    struct Case {
        std::uint32_t dpi;
        ProbeOffsets expected;
    };
    for (const Case& c : {Case{96, {80, 40}}, Case{120, {100, 50}}, Case{144, {120, 60}}, Case{0, {80, 40}},
                          Case{168, {140, 70}}, Case{100, {83, 41}}})
        EXPECT_EQ(probeOffsets(c.dpi), c.expected) << c.dpi;
}

TEST(WindowSeenProbe, PointsAreCornerBottomCentreAndCentreWithHalvesTowardZero) {
    // The corner point is 1540 - 80 and 950 - 40, so 1460, 910. The centre is (100 + 1540) / 2 =
    // 820 and (50 + 950) / 2 = 500; the middle point combines centre x with corner y.
    const auto at96 = probePoints({100, 50, 1540, 950}, 96);
    EXPECT_EQ(at96[0], (ScreenPoint{1460, 910}));
    EXPECT_EQ(at96[1], (ScreenPoint{820, 910}));
    EXPECT_EQ(at96[2], (ScreenPoint{820, 500}));

    // A window on a monitor left of and above the primary: odd negative sums round toward zero.
    const auto at144 = probePoints({-1921, -1081, -2, -2}, 144);
    EXPECT_EQ(at144[0], (ScreenPoint{-122, -62}));
    EXPECT_EQ(at144[1], (ScreenPoint{-961, -62}));
    EXPECT_EQ(at144[2], (ScreenPoint{-961, -541}));
}

namespace {
// Answers from a table and records which questions were asked.
struct FakeQueries : WindowSeenQueries {
    // The defaults describe a background window that is shown, not cloaked and uncovered, so a
    // test changes just what it is about.
    bool isVisible = true, isMinimized = false, isForeground = false;
    std::optional<bool> isCloaked = false;
    std::optional<ScreenRect> windowRect = ScreenRect{0, 0, 1000, 800};
    std::uint32_t windowDpi = 96;
    std::vector<ScreenPoint> covered;  // points where another window is on top
    std::vector<std::string> asked;
    std::vector<ScreenPoint> probed;

    // The comma operator records the question and then returns the answer. Probed points go to
    // their own list, apart from the named questions.
    bool visible() override { return asked.push_back("visible"), isVisible; }
    bool minimized() override { return asked.push_back("minimized"), isMinimized; }
    std::optional<bool> cloaked() override { return asked.push_back("cloaked"), isCloaked; }
    bool foreground() override { return asked.push_back("foreground"), isForeground; }
    std::optional<ScreenRect> rect() override { return asked.push_back("rect"), windowRect; }
    std::uint32_t dpi() override { return asked.push_back("dpi"), windowDpi; }
    bool hitsWindow(ScreenPoint p) override {
        probed.push_back(p);
        for (const ScreenPoint& c : covered)
            if (c == p) return false;
        return true;
    }
};
}  // namespace

TEST(WindowSeenProbe, HiddenMinimizedOrCloakedIsNotSeenAndStopsThere) {
    FakeQueries hidden;
    hidden.isVisible = false;
    EXPECT_FALSE(decideWindowSeen(hidden));
    EXPECT_EQ(hidden.asked, std::vector<std::string>{"visible"});

    FakeQueries minimized;
    minimized.isMinimized = true;
    EXPECT_FALSE(decideWindowSeen(minimized));
    EXPECT_EQ(minimized.asked, (std::vector<std::string>{"visible", "minimized"}));

    FakeQueries cloaked;
    cloaked.isCloaked = true;
    // Being in the foreground does not help a cloaked window: that question is not reached.
    cloaked.isForeground = true;
    EXPECT_FALSE(decideWindowSeen(cloaked));
    EXPECT_EQ(cloaked.asked, (std::vector<std::string>{"visible", "minimized", "cloaked"}));
}

TEST(WindowSeenProbe, ForegroundWindowIsSeenEvenWhenPartlyCovered) {
    FakeQueries q;
    q.isForeground = true;
    q.isCloaked = std::nullopt;  // a failed cloaking query is no answer
    // This is the corner point of the default rectangle, 1000 - 80 and 800 - 40. Covering it would
    // mean no for a background window; here no point is probed.
    q.covered = {{920, 760}};
    EXPECT_TRUE(decideWindowSeen(q));
    EXPECT_TRUE(q.probed.empty());
}

TEST(WindowSeenProbe, BackgroundWindowNeedsAllThreePoints) {
    FakeQueries clear;
    EXPECT_TRUE(decideWindowSeen(clear));
    EXPECT_EQ(clear.probed, (std::vector<ScreenPoint>{{920, 760}, {500, 760}, {500, 400}}));

    // A toast over the bottom-right corner: the first point decides, the others are never probed.
    FakeQueries toast;
    toast.covered = {{920, 760}};
    EXPECT_FALSE(decideWindowSeen(toast));
    EXPECT_EQ(toast.probed.size(), 1u);

    FakeQueries centre;
    // At 120 dpi the offsets grow to 100 and 50, moving the corner point to 900, 750. The centre
    // stays at 500, 400, so the first two points pass and the last one decides.
    centre.windowDpi = 120;
    centre.covered = {{500, 400}};
    EXPECT_FALSE(decideWindowSeen(centre));
    EXPECT_EQ(centre.probed, (std::vector<ScreenPoint>{{900, 750}, {500, 750}, {500, 400}}));

    FakeQueries noRect;
    // Without a rectangle no points can be worked out, and the answer is no.
    noRect.windowRect = std::nullopt;
    EXPECT_FALSE(decideWindowSeen(noRect));
    EXPECT_TRUE(noRect.probed.empty());
}
