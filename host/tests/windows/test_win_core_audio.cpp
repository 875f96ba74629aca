// The Windows microphone path through Core Audio, on the test audio server's null source (Wine's audio
// driver speaks to it).
#include <objbase.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <thread>

#include "mic_system.h"

using namespace qlm;

namespace {
// Runs one microphone command as the host does: on a thread of the pool, never the caller's. Also tells
// whether COM was left initialised on that thread afterwards.
struct MicRun {
    MicSystemState state;
    std::string error;
    bool comLeftOpen = false;
};

MicRun onPoolThread(const std::optional<std::string>& label, bool unmute) {
    MicRun out;
    std::thread t([&] {
        try {
            out.state =
                runMicSystemTask(systemMicPlatform(), label, unmute, [](const std::string&, const std::string&) {});
        } catch (const std::exception& e) {
            out.error = e.what();
        }
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        out.comLeftOpen = hr != S_OK;
        if (SUCCEEDED(hr)) CoUninitialize();
    });
    t.join();
    return out;
}
}  // namespace

// Wine 8.0's endpoint volume is its own stand-in, not wired to the audio server's source: it reads unmuted at
// full volume whatever the server says, and setting the volume is not implemented. What Wine does give is
// tested here: finding the devices through the real enumerator, choosing by label, COM released on the pool
// thread, the unmute step, and the error text of a failed Core Audio call.
TEST(WinCoreAudio, FindsTheCaptureDeviceByDefaultAndByLabelAndReleasesComOnThePoolThread) {
    if (!std::getenv("QLM_WIN_AUDIO")) GTEST_SKIP() << "no audio server for this run";
    const MicRun first = onPoolThread(std::nullopt, false);
    ASSERT_EQ(first.error, "");
    ASSERT_TRUE(first.state.found);
    EXPECT_FALSE(first.state.name.empty());
    EXPECT_FALSE(first.comLeftOpen);

    const MicRun byLabel = onPoolThread("  " + first.state.name + " ", false);
    EXPECT_TRUE(byLabel.state.found);
    EXPECT_EQ(byLabel.state.name, first.state.name);
    const MicRun nobody = onPoolThread(std::string("Microfone que não existe"), false);
    EXPECT_EQ(nobody.error, "");
    EXPECT_FALSE(nobody.state.found);

    // The unmute step through Core Audio (Wine keeps no mute between two enumerators, so none is set first).
    const MicRun unmuted = onPoolThread(std::nullopt, true);
    ASSERT_EQ(unmuted.error, "");
    EXPECT_FALSE(unmuted.state.muted);
    EXPECT_FALSE(unmuted.comLeftOpen);
}

TEST(WinCoreAudio, AFailedCallIsNamedWithTheSystemsTextAndCode) {
    if (!std::getenv("QLM_WIN_AUDIO")) GTEST_SKIP() << "no audio server for this run";
    auto endpoints = systemMicPlatform().openEndpoints();
    auto device = endpoints->defaultCapture();
    ASSERT_TRUE(device);
    try {
        device->openVolume()->setMasterVolumeScalar(0.8f);
        GTEST_SKIP() << "this system sets the volume; no failure to word";
    } catch (const std::exception& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("SetMasterVolumeLevelScalar: ", 0), 0u) << text;
        const auto open = text.rfind(" (0x");
        ASSERT_NE(open, std::string::npos) << text;
        EXPECT_EQ(text.size() - open, 13u) << text;  // " (0x", 8 hexadecimal digits, ")"
        for (std::size_t i = open + 4; i < open + 12; ++i)
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[i])) || (text[i] >= 'A' && text[i] <= 'F'))
                << text;
    }
}
