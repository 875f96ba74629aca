/*
 * Checks how the main window is shown, closed, moved and probed, using a fake application that
 * records the operations asked of its windows. The tests set a window's state or make chosen calls
 * fail, run one function, then compare the recorded operations, the resulting state and the log.
 * Order matters in those lists. A result of true from handleWindowEvent means that the close is
 * cancelled; the moves and scale changes tested here return false.
 */
#include <gtest/gtest.h>

#include "captured_log.h"
#include "command_table.h"
#include "fake_app.h"
#include "window_ops.h"

using namespace qlm;
using Ops = std::vector<std::string>;

TEST(ShowMainWindow, BringsANormalWindowForwardAndRestoresItsSize) {
    FakeApp app;
    FakeWindow& main = app.add("main");
    main.visible = false;
    main.minimized = true;
    main.size = {1500, 950};
    showMainWindow(app);
    // Focus is taken while the window is on top, and the on-top state is dropped right after. The
    // size then goes from 950 to 951 and back to 950, so the window is really resized yet ends as
    // it began.
    EXPECT_EQ(main.ops, (Ops{"show", "unminimize", "always_on_top:on", "set_focus", "always_on_top:off",
                             "set_size:1500x951", "set_size:1500x950"}));
    EXPECT_TRUE(main.visible);
    EXPECT_FALSE(main.minimized);
    EXPECT_EQ(main.size, (PhysicalSize{1500, 950}));
}

TEST(ShowMainWindow, AMaximizedWindowEndsMaximizedWithoutResizing) {
    FakeApp app;
    FakeWindow& main = app.add("main");
    main.visible = false;
    main.maximized = true;
    showMainWindow(app);
    // No unminimize appears because the window was not minimized, and maximize takes the place of
    // the two size steps.
    EXPECT_EQ(main.ops, (Ops{"show", "always_on_top:on", "set_focus", "always_on_top:off", "maximize"}));
}

TEST(ShowMainWindow, FailingStepsAreSkippedAndTheRestStillRuns) {
    FakeApp app;
    FakeWindow& main = app.add("main");
    main.minimized = true;
    // The fake records an operation even when it fails, so show and the on-top calls still appear
    // in the list below. is_maximized is a question and leaves no entry.
    main.failing = {"show", "always_on_top", "is_maximized"};
    EXPECT_NO_THROW(showMainWindow(app));
    // The maximized question failed: treated as not maximized, so the size steps run.
    EXPECT_EQ(main.ops, (Ops{"show", "unminimize", "always_on_top:on", "set_focus", "always_on_top:off",
                             "set_size:1440x901", "set_size:1440x900"}));

    FakeWindow& other = app.add("main");
    // Without a known outer size there is nothing to add a pixel to, so the sequence ends after
    // the on-top state is dropped.
    other.failing = {"outer_size"};
    showMainWindow(app);
    EXPECT_EQ(other.ops.back(), "always_on_top:off");
}

TEST(ShowMainWindow, WithoutAMainWindowTouchesNothingAndTheCommandAnswersNull) {
    FakeApp app;
    FakeWindow& toast = app.add("toast-call");
    showMainWindow(app);
    EXPECT_TRUE(toast.ops.empty());

    // The dispatcher given here runs a task at once, so the answer can be checked straight after
    // invoke.
    CommandTable table([](std::function<void()> task) { task(); });
    registerWindowCommands(table, [](std::uintptr_t) { return true; });
    // Starts as a failure, so a command that did not answer would fail the check below instead of
    // passing by default.
    CommandOutcome out = CommandOutcome::failure("not answered");
    table.invoke("show_main_window", Json::object(), CommandContext{&app, {}, "main"},
                 [&](CommandOutcome o) { out = std::move(o); });
    EXPECT_TRUE(out.ok);
    EXPECT_TRUE(out.value.is_null());
}

TEST(WindowEvents, EveryCloseRequestHidesTheWindowAndIsCancelledEvenWhenHidingFails) {
    CapturedLog log;
    FakeApp app;
    for (const char* label : {"main", "toast-call", "toast-3"}) {
        FakeWindow& w = app.add(label);
        EXPECT_TRUE(handleWindowEvent(app, w, WindowEventKind::CloseRequested)) << label;
        EXPECT_FALSE(w.visible) << label;
    }
    FakeWindow& stubborn = app.add("toast-4");
    stubborn.failing = {"hide"};
    EXPECT_TRUE(handleWindowEvent(app, stubborn, WindowEventKind::CloseRequested));
    // Four messages for four close requests: the window whose hide call fails is logged like the
    // other three.
    EXPECT_EQ(log.messages("quilmo_desktop_lib"), Ops(4, "app_window_hidden_to_tray"));
}

TEST(WindowEvents, WithNoTrayClosingTheMainWindowMinimisesItAndToastsStillHide) {
    CapturedLog log;
    FakeApp app;
    app.tray = false;
    FakeWindow& main = app.add("main");
    FakeWindow& toast = app.add("toast-call");
    EXPECT_TRUE(handleWindowEvent(app, main, WindowEventKind::CloseRequested));
    // With no tray icon to bring it back, a hidden main window would be out of reach, so it is
    // minimised and stays visible to the window system. The toast goes on being hidden.
    EXPECT_TRUE(main.visible);
    EXPECT_TRUE(main.minimized);
    EXPECT_TRUE(handleWindowEvent(app, toast, WindowEventKind::CloseRequested));
    EXPECT_FALSE(toast.visible);
    // A window system that cannot minimise: the close is still cancelled, the window stays where it is.
    main.failing = {"minimize"};
    EXPECT_TRUE(handleWindowEvent(app, main, WindowEventKind::CloseRequested));
    // Just visibility is checked this time, since minimized is still true from the first close.
    // The log below shows that the failed attempt is reported with the same message.
    EXPECT_TRUE(main.visible);
    EXPECT_EQ(log.messages("quilmo_desktop_lib"),
              (Ops{"app_window_minimized_no_tray", "app_window_hidden_to_tray", "app_window_minimized_no_tray"}));
}

TEST(WindowEvents, ATrayThatGoesAwayBringsBackAMainWindowHiddenToIt) {
    CapturedLog log;
    FakeApp app;
    trayLost(app);  // no main window: nothing to do
    FakeWindow& main = app.add("main");
    trayLost(app);  // shown already: left alone
    EXPECT_TRUE(main.ops.empty());
    EXPECT_TRUE(handleWindowEvent(app, main, WindowEventKind::CloseRequested));
    // Makes sure the window really is hidden first; otherwise the next trayLost would have nothing
    // to bring back and the test would prove little.
    ASSERT_FALSE(main.visible);
    app.tray = false;
    trayLost(app);
    EXPECT_TRUE(main.visible);
    // It comes back minimized, reachable again without covering what the user is doing. The two
    // earlier trayLost calls leave no message in the log.
    EXPECT_TRUE(main.minimized);
    EXPECT_EQ(log.messages("quilmo_desktop_lib"), (Ops{"app_window_hidden_to_tray", "app_window_shown_tray_lost"}));
}

TEST(WindowEvents, OnlyTheMainWindowsMovesRefitItsMinimumSize) {
    FakeApp app;
    FakeWindow& main = app.add("main");
    FakeWindow& toast = app.add("toast-1");
    main.monitor = MonitorInfo{"window-events-test", {1280, 700}, 1.0};
    toast.monitor = MonitorInfo{"window-events-test-toast", {1280, 700}, 1.0};

    // The toast's move sets no minimum on either window, although both have a monitor to fit.
    EXPECT_FALSE(handleWindowEvent(app, toast, WindowEventKind::Moved));
    EXPECT_TRUE(main.minSizes.empty());
    EXPECT_TRUE(toast.minSizes.empty());

    EXPECT_FALSE(handleWindowEvent(app, main, WindowEventKind::Moved));
    ASSERT_EQ(main.minSizes.size(), 1u);
    // The minimum equals the monitor's 1280 by 700 area, so the window can still fit on it.
    EXPECT_EQ(main.minSizes[0], (Size{1280, 700}));

    main.monitor = MonitorInfo{"window-events-test", {1280, 700}, 1.25};
    EXPECT_FALSE(handleWindowEvent(app, main, WindowEventKind::ScaleFactorChanged));
    // A scale change from 1.0 to 1.25 on the same monitor causes a second fit; an unrelated event
    // adds none.
    EXPECT_EQ(main.minSizes.size(), 2u);

    EXPECT_FALSE(handleWindowEvent(app, main, WindowEventKind::Other));
    EXPECT_EQ(main.minSizes.size(), 2u);
    EXPECT_TRUE(main.visible);
}

TEST(MainWindowSeen, AsksTheProbeWithTheMainWindowsHandleOnly) {
    FakeApp app;
    std::vector<std::uintptr_t> asked;
    // Answers true to whatever it is asked, so a false result below must have been decided without
    // it.
    const WindowSeenProbe probe = [&](std::uintptr_t h) {
        asked.push_back(h);
        return true;
    };
    app.add("toast-call").handle = 7;
    EXPECT_FALSE(mainWindowSeen(app, probe));

    FakeWindow& main = app.add("main");
    // A zero handle and a failed native_id both mean there is no window to ask about; the answer
    // is false and the probe is not called.
    main.handle = 0;
    EXPECT_FALSE(mainWindowSeen(app, probe));
    main.handle = 99;
    main.failing = {"native_id"};
    EXPECT_FALSE(mainWindowSeen(app, probe));
    EXPECT_TRUE(asked.empty());

    main.failing.clear();
    EXPECT_TRUE(mainWindowSeen(app, probe));
    // One question in the whole test, and not for the toast's handle 7.
    EXPECT_EQ(asked, std::vector<std::uintptr_t>{99});
}
