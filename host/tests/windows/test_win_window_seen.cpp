// The probe whether the user can see a window, on real Win32 windows of the virtual display.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "window_seen.h"

namespace {
// Windows created on this thread get their messages only while it pumps. The loop runs for the
// full time even when the queue is empty, as showing, minimising and covering take effect with a
// delay.
void pump(int ms = 300) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MSG msg;
    while (std::chrono::steady_clock::now() < until) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

HWND makeWindow(const wchar_t* title, int x, int y, int w, int h) {
    static bool registered = false;
    // A class name can be registered only once per process, and the test makes two windows of it.
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QlmProbe";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassW(&wc);
        registered = true;
    }
    return CreateWindowExW(0, L"QlmProbe", title, WS_OVERLAPPEDWINDOW, x, y, w, h, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

bool seen(HWND hwnd) {
    return qlm::isWindowSeenByUser(reinterpret_cast<std::uintptr_t>(hwnd));
}
}  // namespace

TEST(WinWindowSeen, VisibleMinimisedHiddenAndCovered) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    HWND main = makeWindow(L"Quilmo Desktop", 100, 100, 800, 600);
    ASSERT_NE(main, nullptr);
    ShowWindow(main, SW_SHOWNORMAL);
    SetForegroundWindow(main);
    pump();
    EXPECT_TRUE(seen(main)) << "shown and in front";

    ShowWindow(main, SW_MINIMIZE);
    pump();
    EXPECT_FALSE(seen(main)) << "minimised";

    // Restored before hiding, so that the next refusal comes from being hidden and not from still
    // being minimised.
    ShowWindow(main, SW_RESTORE);
    pump();
    ShowWindow(main, SW_HIDE);
    pump();
    EXPECT_FALSE(seen(main)) << "hidden";

    // Shown again, then covered by another window over the probe points.
    ShowWindow(main, SW_SHOWNORMAL);
    pump();
    // Spans 50 to 1050 across and 50 to 850 down, which encloses the main window's 100 to 900 and
    // 100 to 700.
    HWND cover = makeWindow(L"Outra janela", 50, 50, 1000, 800);
    ShowWindow(cover, SW_SHOWNORMAL);
    // Topmost keeps the cover above even if the system declines to bring it to the foreground.
    SetWindowPos(cover, HWND_TOPMOST, 50, 50, 1000, 800, SWP_SHOWWINDOW);
    SetForegroundWindow(cover);
    pump(600);
    EXPECT_FALSE(seen(main)) << "covered";

    DestroyWindow(cover);
    DestroyWindow(main);
    // A null handle counts as not seen.
    EXPECT_FALSE(qlm::isWindowSeenByUser(0));
}
