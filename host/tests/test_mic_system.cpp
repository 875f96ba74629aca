/*
 * Checks label matching, trimming, the JSON form and the microphone commands against an in-memory
 * list of devices, so no audio system is needed. A Harness connects a command table to a
 * FakeSystem: a call runs its task at once, opens a FakeEndpoints session, and reaches a device
 * through an endpoint and a volume object that read and write the same FakeDevice the test
 * inspects afterwards. The fakes count the objects still alive, which shows whether the code under
 * test releases them before the session ends. Devices have to be in place before the call, because
 * the fakes keep references into the list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "command_table.h"
#include "mic_system.h"

using namespace qlm;

namespace {

// Compares false with everything, so it slips past any "below the floor" test, and it has no JSON
// number form.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// An exact name wins, and the first one if there are several. Otherwise the longest name contained
// in the label is taken: "Microfone (Headset USB)" contains "Headset" (7 bytes), "Headset USB"
// (11) and "USB" (3), so index 1 is the answer. Containment works one way only: a label that is
// part of a longer name does not match.
TEST(MicFindDeviceByLabel, ChoosesExactThenLongestContainedByBytesLaterOnTies) {
    struct Case {
        const char* what;
        std::string label;
        std::vector<std::string> names;
        std::optional<std::size_t> expected;
    };
    const std::vector<Case> cases = {
        {"exact beats a contained name", "Headset USB", {"USB", "Headset USB", "Headset"}, 1},
        {"first of two exact names", "Mic", {"Mic", "Mic"}, 0},
        {"longest contained name", "Microfone (Headset USB)", {"Headset", "Headset USB", "USB"}, 1},
        // "Ação" is 6 bytes against the 5 of "Micro": bytes decide, not characters (4).
        {"length in UTF-8 bytes", "Micro Ação", {"Ação", "Micro"}, 0},
        {"later of equal length", "Mic A e Mic B", {"Mic A", "Mic B"}, 1},
        {"same name twice, only contained", "Padrão - Mic", {"Mic", "Mic"}, 1},
        {"empty name never contained", "Headset", {"", "Other"}, std::nullopt},
        {"case differs: no match", "headset usb", {"Headset USB"}, std::nullopt},
        {"name longer than label", "USB", {"Headset USB"}, std::nullopt},
        {"no names", "Headset", {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(findDeviceByLabel(c.label, c.names), c.expected) << c.what;
}

TEST(MicTrim, StripsUnicodeWhiteSpaceAtBothEndsOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  Headset \t\r\n", "Headset"},
        {"\u00A0\u3000Microfone\u2003\u202F", "Microfone"},
        {" Mic  interno ", "Mic  interno"},
        // Multi-byte letters at the ends are kept whole.
        {"Ação ", "Ação"},
        {"\u00A0é", "é"},
        {"\xE2\x80\x8B", "\xE2\x80\x8B"},  // a zero-width space is not White_Space
        {" \u2028 ", ""},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(trimUnicodeWhiteSpace(in), out) << in;
}

// The float must not be widened to double before printing: 0.8f would then come out as
// 0.800000011920929. JSON has no NaN or infinity, hence null.
TEST(MicStateJson, KeysInOrderShortestFloatTextAndNullForNonFinite) {
    const std::vector<std::pair<float, std::string>> cases = {
        {0.8f, "0.8"},
        {1.0f, "1.0"},
        {0.0f, "0.0"},
        {0.29f, "0.29"},
        {0.1f, "0.1"},
        {kNaN, "null"},
        {std::numeric_limits<float>::infinity(), "null"},
    };
    for (const auto& [volume, text] : cases) {
        MicSystemState s{true, "Microfone (USB)", true, volume};
        // Compared as text because key order counts. The raw string needs its own delimiter: the
        // name ends in a parenthesis followed by a quote, which would close a plain one.
        EXPECT_EQ(micSystemStateJson(s).dump(),
                  R"j({"found":true,"name":"Microfone (USB)","muted":true,"volume":)j" + text + "}")
            << volume;
    }
    EXPECT_EQ(micSystemStateJson(MicSystemState::notFound()).dump(),
              R"({"found":false,"name":"","muted":false,"volume":0.0})");
}

// ---- The device work over a fake system ----

struct FakeDevice {
    // Empty stands for a device whose name cannot be read; choosing by label passes over it.
    std::optional<std::string> name;
    // When false, the device is left out of activeCaptures(), though it still exists in the
    // system.
    bool takeable = true;
    bool muted = false;
    float volume = 1.0f;
    // The one call that fails on this device, e.g. "SetMute".
    std::string failing;
    // Counts the attempts, including one that then fails.
    int setMuteCalls = 0;
};

struct FakeSystem {
    // Endpoints and volumes refer to the elements directly, so the vector must not grow or shrink
    // while any of them is alive.
    std::vector<FakeDevice> devices;
    // An index into devices, which must be in range; empty means the system has no default
    // microphone.
    std::optional<std::size_t> defaultDevice;
    bool listFails = false;
    int live = 0;  // endpoint and volume objects not yet released
    // Turns false when a session ends with objects still alive, and stays false for the rest of
    // the test.
    bool releasedInOrder = true;
    bool sessionOpen = false;
};

// Works on the device itself rather than on a copy, so what it changes is still there once the
// object is gone.
class FakeVolume : public EndpointVolume {
public:
    FakeVolume(FakeSystem& s, FakeDevice& d) : s_(s), d_(d) { ++s_.live; }
    ~FakeVolume() override { --s_.live; }
    void setMute(bool m) override {
        ++d_.setMuteCalls;
        // Comes before the assignment, so a failing call leaves the device as it was; the volume
        // setter keeps the same order.
        maybeFail("SetMute");
        d_.muted = m;
    }
    bool getMute() override {
        maybeFail("GetMute");
        return d_.muted;
    }
    float getMasterVolumeScalar() override {
        maybeFail("GetMasterVolumeLevelScalar");
        return d_.volume;
    }
    void setMasterVolumeScalar(float v) override {
        maybeFail("SetMasterVolumeLevelScalar");
        d_.volume = v;
    }

private:
    void maybeFail(const char* call) {
        // The message starts with the name of the call, which is what the failure test looks for.
        if (d_.failing == call) throw CommandError(std::string(call) + ": Elemento não encontrado. (0x80070490)");
    }
    FakeSystem& s_;
    FakeDevice& d_;
};

class FakeEndpoint : public CaptureEndpoint {
public:
    FakeEndpoint(FakeSystem& s, FakeDevice& d) : s_(s), d_(d) { ++s_.live; }
    ~FakeEndpoint() override { --s_.live; }
    std::optional<std::string> friendlyName() override { return d_.name; }
    std::unique_ptr<EndpointVolume> openVolume() override {
        // Thrown before a volume object exists, so the live count is not touched.
        if (d_.failing == "IAudioEndpointVolume") throw CommandError("IAudioEndpointVolume: Falha (0x80004005)");
        return std::make_unique<FakeVolume>(s_, d_);
    }

private:
    FakeSystem& s_;
    FakeDevice& d_;
};

class FakeEndpoints : public AudioEndpoints {
public:
    explicit FakeEndpoints(FakeSystem& s) : s_(s) { s_.sessionOpen = true; }
    ~FakeEndpoints() override {
        // An endpoint or volume that outlives its session counts as released in the wrong order.
        if (s_.live != 0) s_.releasedInOrder = false;
        s_.sessionOpen = false;
    }
    std::unique_ptr<CaptureEndpoint> defaultCapture() override {
        // Having no default device is a null pointer and not an error.
        if (!s_.defaultDevice) return nullptr;
        return std::make_unique<FakeEndpoint>(s_, s_.devices[*s_.defaultDevice]);
    }
    std::vector<std::unique_ptr<CaptureEndpoint>> activeCaptures() override {
        if (s_.listFails) throw CommandError("EnumAudioEndpoints: Falha (0x80004005)");
        std::vector<std::unique_ptr<CaptureEndpoint>> out;
        // Skipped devices shift the positions: an index into this result is not an index into
        // devices.
        for (FakeDevice& d : s_.devices)
            if (d.takeable) out.push_back(std::make_unique<FakeEndpoint>(s_, d));
        return out;
    }

private:
    FakeSystem& s_;
};

struct Harness {
    FakeSystem system;
    std::vector<std::pair<std::string, std::string>> logs;
    // Captures this, so a Harness has to stay where it was built.
    std::function<std::unique_ptr<AudioEndpoints>()> open = [this] { return std::make_unique<FakeEndpoints>(system); };
    std::function<void()> soundSettings = [] {};
    CommandTable table{[](std::function<void()> task) { task(); }};

    Harness() {
        registerMicSystemCommands(
            table, MicPlatform{[this] { return open(); }, [this] { soundSettings(); }},
            [this](const std::string& target, const std::string& msg) { logs.emplace_back(target, msg); });
    }

    CommandOutcome call(const std::string& name, const Json& args = Json::object()) {
        CommandOutcome out = CommandOutcome::failure("not answered");
        // The table runs the task inline, so the outcome is there when invoke() returns.
        table.invoke(name, args, CommandContext{}, [&](CommandOutcome o) { out = std::move(o); });
        return out;
    }
};

// Compared as a JSON value, which leaves the exact text to MicStateJson.
const Json kNotFound = Json::parse(R"({"found":false,"name":"","muted":false,"volume":0.0})");

TEST(MicSystemState, BlankOrMissingLabelReadsTheDefaultDevice) {
    Harness h;
    h.system.devices = {{"Headset USB"}, {"Microfone interno", true, true, 0.5f}};
    h.system.defaultDevice = 1;
    // A missing label, a null one and one made of white space, including a no-break space, all
    // mean the default device.
    for (const Json& args : {Json::object(), Json{{"label", nullptr}}, Json{{"label", " \t\u00A0"}}}) {
        auto out = h.call("mic_system_state", args);
        ASSERT_TRUE(out.ok) << out.error;
        EXPECT_EQ(out.value.dump(), R"({"found":true,"name":"Microfone interno","muted":true,"volume":0.5})");
    }
    // Covers all three calls, since the flag is not set back between them.
    EXPECT_TRUE(h.system.releasedInOrder);
    EXPECT_TRUE(h.logs.empty());

    // Without a default device the command still succeeds and reports that nothing was found.
    h.system.defaultDevice.reset();
    auto none = h.call("mic_system_state");
    ASSERT_TRUE(none.ok) << none.error;
    EXPECT_EQ(none.value, kNotFound);
}

TEST(MicSystemState, LabelChoosesAmongReadableEndpointsWithoutFallingBackToTheDefault) {
    Harness h;
    FakeDevice unreadable{std::nullopt};
    // Its name would be the longest one contained in the label, so picking it would show up as a
    // wrong answer.
    FakeDevice untakeable{"Headset USB Pro"};
    untakeable.takeable = false;
    // The unreadable and untakeable ones are skipped, so "Headset" is index 0 of the names and the
    // longest contained one is the last device.
    h.system.devices = {unreadable, {"Headset"}, untakeable, {"Headset USB", true, false, 0.7f}};
    // The default is a real, readable device, so a fallback would be visible as a found "Headset"
    // in the misses below.
    h.system.defaultDevice = 1;

    auto out = h.call("mic_system_state", Json{{"label", "  Padrão - Headset USB Pro  "}});
    ASSERT_TRUE(out.ok) << out.error;
    // "Headset USB" (11 bytes) beats "Headset" (7). It is index 1 of the names but index 3 of the
    // devices, so the test also catches a mix-up between the two.
    EXPECT_EQ(out.value["name"], "Headset USB");
    EXPECT_EQ(out.value["volume"].dump(), "0.7");

    for (const char* label : {"Fone Bluetooth", "headset usb"}) {
        auto miss = h.call("mic_system_state", Json{{"label", label}});
        ASSERT_TRUE(miss.ok) << miss.error;
        EXPECT_EQ(miss.value, kNotFound) << label;
    }
    EXPECT_TRUE(h.system.releasedInOrder);
    EXPECT_EQ(h.system.devices[3].setMuteCalls, 0);
}

// 0.29 is raised and 0.30 is kept, so the floor itself belongs to the kept side. NaN is not below
// anything and is kept as well. The case at 0.0 starts unmuted, which shows that raising the
// volume does not depend on the mute.
TEST(MicSystemUnmute, ClearsMuteAndRaisesOnlyVolumesBelowTheFloor) {
    struct Case {
        float before;
        bool muted;
        std::string answeredVolume;
        std::string logLine;
    };
    const std::vector<Case> cases = {
        {0.29f, true, "0.8", "Microphone 'Headset' turned on in Windows: volume 0.29 after the mute, raised to 0.80"},
        {0.3f, true, "0.3", "Microphone 'Headset' turned on in Windows: volume 0.30 after the mute, kept"},
        {0.0f, false, "0.8", "Microphone 'Headset' turned on in Windows: volume 0.00 after the mute, raised to 0.80"},
        {kNaN, true, "null", "Microphone 'Headset' turned on in Windows: volume NaN after the mute, kept"},
    };
    for (const Case& c : cases) {
        // A new Harness for each case, so the logs and the call count start from nothing.
        Harness h;
        h.system.devices = {{"Headset", true, c.muted, c.before}};
        auto out = h.call("mic_system_unmute", Json{{"label", "Headset"}});
        ASSERT_TRUE(out.ok) << out.error;
        EXPECT_EQ(out.value.dump(),
                  R"({"found":true,"name":"Headset","muted":false,"volume":)" + c.answeredVolume + "}");
        // Called even when the device was not muted.
        EXPECT_EQ(h.system.devices[0].setMuteCalls, 1);
        // The request is logged first, and the result follows under a different target.
        const std::vector<std::pair<std::string, std::string>> expectedLogs = {
            {"quilmo_desktop_lib::mic_system", "Microphone: Ativar (unmute in Windows) requested"},
            {"quilmo_desktop_lib::mic_system::imp", c.logLine},
        };
        EXPECT_EQ(h.logs, expectedLogs);
    }
}

TEST(MicSystemUnmute, FailuresAnswerTheFailedCallAndKeepWhatWasChanged) {
    // The calls are listed in the order the unmute makes them.
    for (const char* call :
         {"IAudioEndpointVolume", "SetMute", "GetMasterVolumeLevelScalar", "SetMasterVolumeLevelScalar", "GetMute"}) {
        Harness h;
        // The volume is low on purpose: at a volume that is kept, SetMasterVolumeLevelScalar would
        // not be called and its failure could not be seen.
        FakeDevice d{"Headset", true, true, 0.1f};
        d.failing = call;
        h.system.devices = {d};
        h.system.defaultDevice = 0;
        auto out = h.call("mic_system_unmute");
        EXPECT_FALSE(out.ok) << call;
        // rfind with position 0 tests whether the error starts with the name of the call.
        EXPECT_EQ(out.error.rfind(std::string(call) + ": ", 0), 0u) << out.error;
        // Nothing is rolled back. Once SetMute has succeeded the device stays unmuted, even if a
        // later step fails; the first two failures come before that point and leave it muted.
        const bool mutedLeftCleared = std::string(call) != "IAudioEndpointVolume" && std::string(call) != "SetMute";
        EXPECT_EQ(h.system.devices[0].muted, !mutedLeftCleared) << call;
        ASSERT_FALSE(h.logs.empty());
        // The request is logged before the work begins, so it is there even when the device cannot
        // be opened.
        EXPECT_EQ(h.logs.front().second, "Microphone: Ativar (unmute in Windows) requested");
        EXPECT_TRUE(h.system.releasedInOrder) << call;
    }

    Harness list;
    list.system.listFails = true;
    // The label makes the command list the devices, which is the step that fails here.
    auto out = list.call("mic_system_state", Json{{"label", "Headset"}});
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error, "EnumAudioEndpoints: Falha (0x80004005)");
}

TEST(MicSystemCommands, WrongLabelTypeIsAnArgumentErrorBeforeAnyWork) {
    Harness h;
    bool opened = false;
    // Replaced to record whether a session is opened at all; a wrong argument must be refused
    // before that and before the request is logged.
    h.open = [&]() -> std::unique_ptr<AudioEndpoints> {
        opened = true;
        return std::make_unique<FakeEndpoints>(h.system);
    };
    for (const char* command : {"mic_system_state", "mic_system_unmute"}) {
        auto out = h.call(command, Json{{"label", 7}});
        EXPECT_FALSE(out.ok);
        // The error has to name both the argument and the command.
        EXPECT_NE(out.error.find("label"), std::string::npos) << out.error;
        EXPECT_NE(out.error.find(command), std::string::npos) << out.error;
    }
    EXPECT_FALSE(opened);
    EXPECT_TRUE(h.logs.empty());
}

// A CommandError already carries a text meant for the caller and is passed on unchanged. Other
// exceptions get a prefix naming the task, followed by their what() text.
TEST(MicSystemCommands, OpeningFailuresPassThroughAndUnexpectedOnesNameTheTask) {
    Harness h;
    h.open = []() -> std::unique_ptr<AudioEndpoints> {
        throw CommandError("MMDeviceEnumerator: Classe não registrada (0x80040154)");
    };
    EXPECT_EQ(h.call("mic_system_state").error, "MMDeviceEnumerator: Classe não registrada (0x80040154)");
    h.open = []() -> std::unique_ptr<AudioEndpoints> { throw std::bad_alloc(); };
    EXPECT_EQ(h.call("mic_system_state").error, "Microphone state task failed: std::bad_alloc");
}

TEST(MicSystemCommands, OpenSoundSettingsAnswersNullOrThePrefixedError) {
    Harness h;
    int opened = 0;
    h.soundSettings = [&] { ++opened; };
    auto ok = h.call("open_sound_settings");
    ASSERT_TRUE(ok.ok);
    EXPECT_TRUE(ok.value.is_null());
    EXPECT_EQ(opened, 1);
    // The launcher's own message is kept and follows the command's prefix.
    h.soundSettings = [] { throw CommandError("no handler for ms-settings:sound"); };
    auto failed = h.call("open_sound_settings");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "Failed to open the sound settings: no handler for ms-settings:sound");
}

}  // namespace
