// The Linux side of the microphone commands: a real PulseAudio server (the test script starts a headless
// one; each run adds its own null source and null sink, makes that source the default, then puts the server
// back as it was) and the sound settings launcher over a PATH of stand-in programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pulse/pulseaudio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "command_table.h"
#include "mic_system.h"
#include "pulse_mic.h"

using namespace qlm;

namespace {

// Holds what the server reports for a source, read by raw() rather than through runMicSystemTask,
// so the expectations do not rest on the code under test.
struct RawSource {
    bool muted = false;
    pa_cvolume volume{};
    std::string description;
};

// When a module fails to load, libpulse passes PA_INVALID_INDEX here, so the stored index doubles
// as the failure mark that SetUp() looks for.
void onIndex(pa_context*, std::uint32_t index, void* userdata) {
    *static_cast<std::uint32_t*>(userdata) = index;
}
// The callers pass the address of a local bool, so the operation has to be over before they
// return; that is why they hand it to wait().
void onSuccess(pa_context*, int success, void* userdata) {
    *static_cast<bool*>(userdata) = success != 0;
}

// The tests share one connection, one null source and one null sink, and they change the same
// source. A test that depends on mute or volume therefore calls put() first instead of relying on
// what an earlier test left.
class MicPulse : public testing::Test {
protected:
    // Null means no server was reachable: SetUp() then skips the tests and TearDownTestSuite() has
    // nothing to undo.
    static inline std::unique_ptr<PulseConnection> pulse;
    static inline std::uint32_t sourceModule = PA_INVALID_INDEX;
    static inline std::uint32_t sinkModule = PA_INVALID_INDEX;
    // Stays empty when the server names no default source, and then nothing is put back at the
    // end.
    static inline std::string previousDefault;
    static inline std::string sourceName;
    static inline std::string sinkName;
    // The spaces are the reason the module argument below puts it in quotes; the accented letters
    // make the name travel as multi-byte UTF-8.
    static inline const std::string description = "Microfone de Teste Ação";

    // Held for the whole suite. Closing the descriptor is what gives the lock up.
    static inline int lockFd = -1;

    static void SetUpTestSuite() {
        try {
            pulse = std::make_unique<PulseConnection>("qlm-tests");
        } catch (const CommandError&) {
            return;
        }
        // The default source is the server's one setting: test processes run side by side take turns with it.
        const std::string lockPath = (std::filesystem::temp_directory_path() / "qlm-pulse-tests.lock").string();
        // The lock belongs to the open file, so a child process inheriting the descriptor could
        // keep it locked after this process closes its own; O_CLOEXEC prevents that on exec. The
        // kernel drops the lock when the process dies, so a leftover file blocks nobody.
        lockFd = open(lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (lockFd >= 0) flock(lockFd, LOCK_EX);
        const std::string id = std::to_string(getpid());
        sourceName = "qlm_test_mic_" + id;
        sinkName = "qlm_test_out_" + id;
        // The info struct belongs to libpulse and is valid only during the callback, hence the
        // copy into a string. The lambda captures nothing because it must convert to a C function
        // pointer; the target comes in through userdata.
        auto onServer = [](pa_context*, const pa_server_info* i, void* userdata) {
            if (i && i->default_source_name) *static_cast<std::string*>(userdata) = i->default_source_name;
        };
        // Asked after taking the lock and before loading this run's source. Earlier, the answer
        // could be another test process's temporary source; after setDefaultSource() below it
        // would be this run's own.
        pulse->wait(pa_context_get_server_info(pulse->context(), onServer, &previousDefault));
        const std::string sourceArgs = "source_name=" + sourceName + " description='" + description + "'";
        pulse->wait(
            pa_context_load_module(pulse->context(), "module-null-source", sourceArgs.c_str(), onIndex, &sourceModule));
        // The sink is here for its monitor, a source named after the sink with ".monitor" added,
        // which NoCaptureSourceIsNotFound uses as something that must not count as a microphone.
        const std::string sinkArgs = "sink_name=" + sinkName + " sink_properties=device.description=Saida_" + id;
        pulse->wait(
            pa_context_load_module(pulse->context(), "module-null-sink", sinkArgs.c_str(), onIndex, &sinkModule));
        setDefaultSource(sourceName);
    }

    static void TearDownTestSuite() {
        if (!pulse) return;
        // The old default goes back before the modules are unloaded and while the lock is still
        // held, so the next process waiting for the lock does not record this run's source as the
        // one to restore.
        if (!previousDefault.empty()) setDefaultSource(previousDefault);
        bool ok = false;
        for (std::uint32_t m : {sourceModule, sinkModule})
            if (m != PA_INVALID_INDEX) pulse->wait(pa_context_unload_module(pulse->context(), m, onSuccess, &ok));
        pulse.reset();
        if (lockFd >= 0) close(lockFd);
        lockFd = -1;
    }

    void SetUp() override {
        // A missing server skips the test, but a module that does not load on a reachable server
        // fails it. Either way the test body does not run.
        if (!pulse) GTEST_SKIP() << "no PulseAudio server reachable";
        ASSERT_NE(sourceModule, PA_INVALID_INDEX) << "module-null-source did not load";
        ASSERT_NE(sinkModule, PA_INVALID_INDEX) << "module-null-sink did not load";
    }

    static void setDefaultSource(const std::string& name) {
        bool ok = false;
        pulse->wait(pa_context_set_default_source(pulse->context(), name.c_str(), onSuccess, &ok));
    }

    // A name the server does not know leaves the defaults in place: not muted and an empty
    // description.
    static RawSource raw(const std::string& name) {
        RawSource out;
        auto onInfo = [](pa_context*, const pa_source_info* i, int eol, void* userdata) {
            // The callback also runs once more with no info, with a positive eol at the end of the
            // list or a negative one on error.
            if (eol != 0 || !i) return;
            auto* r = static_cast<RawSource*>(userdata);
            r->muted = i->mute != 0;
            r->volume = i->volume;
            r->description = i->description ? i->description : "";
        };
        EXPECT_TRUE(pulse->wait(pa_context_get_source_info_by_name(pulse->context(), name.c_str(), onInfo, &out)));
        return out;
    }

    // Mute and volume set straight on the server, the volume as a fraction of the normal volume.
    static void put(bool muted, double fraction) {
        bool ok = false;
        ASSERT_TRUE(pulse->wait(
            pa_context_set_source_mute_by_name(pulse->context(), sourceName.c_str(), muted, onSuccess, &ok)));
        ASSERT_TRUE(ok);
        // Read first to learn the channel count, which the new volume has to match; pa_cvolume_set
        // then gives all channels the same value. PA_VOLUME_NORM is 65536, so 0.5 becomes exactly
        // 32768, while 0.1 gives 6553.6 and is cut to 6553.
        pa_cvolume v = raw(sourceName).volume;
        pa_cvolume_set(&v, v.channels, static_cast<pa_volume_t>(fraction * PA_VOLUME_NORM));
        ASSERT_TRUE(pulse->wait(
            pa_context_set_source_volume_by_name(pulse->context(), sourceName.c_str(), &v, onSuccess, &ok)));
        ASSERT_TRUE(ok);
    }

    // Takes the loudest channel, so a source with uneven channels counts by its maximum.
    static double fractionOf(const pa_cvolume& v) { return static_cast<double>(pa_cvolume_max(&v)) / PA_VOLUME_NORM; }
};

// Runs the task on the calling thread and lets its CommandError through. The log target is dropped
// and only the message is kept, if a list is given.
MicSystemState run(const std::optional<std::string>& label, bool unmute, std::vector<std::string>* logs = nullptr) {
    return runMicSystemTask(systemMicPlatform(), label, unmute, [logs](const std::string&, const std::string& m) {
        if (logs) logs->push_back(m);
    });
}

TEST_F(MicPulse, MutedSourceReadsMutedByDefaultAndByLabel) {
    // Half volume is a whole number of server steps, so the reading can be compared as an exact
    // float further down.
    put(true, 0.5);
    for (const std::optional<std::string>& label :
         {std::optional<std::string>(), std::optional<std::string>("  "), std::optional<std::string>(description),
          std::optional<std::string>("Padrão - " + description)}) {
        const MicSystemState s = run(label, false);
        EXPECT_TRUE(s.found) << label.value_or("(none)");
        EXPECT_EQ(s.name, description);
        EXPECT_TRUE(s.muted);
        EXPECT_FLOAT_EQ(s.volume, 0.5f);
    }
    // Reading changes nothing.
    EXPECT_TRUE(raw(sourceName).muted);
}

TEST_F(MicPulse, UnmuteClearsTheMuteAndLiftsOnlyALowVolume) {
    // 0.1 lies below the level at which unmuting raises the volume, so this half of the test
    // expects 0.8; the second half starts at 0.5 and expects it untouched.
    put(true, 0.1);
    std::vector<std::string> logs;
    MicSystemState s = run(description, true, &logs);
    EXPECT_TRUE(s.found);
    EXPECT_FALSE(s.muted);
    EXPECT_NEAR(s.volume, 0.8, 1e-4);
    const RawSource after = raw(sourceName);
    EXPECT_FALSE(after.muted);
    // 0.8 of 65536 is 52428.8, which the server can hold only as a whole number, hence the
    // tolerance: one step is about 0.000015.
    EXPECT_NEAR(fractionOf(after.volume), 0.8, 1e-4);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0],
              "Microphone '" + description + "' turned on in Windows: volume 0.10 after the mute, raised to 0.80");

    put(true, 0.5);
    s = run(std::nullopt, true);
    EXPECT_FALSE(s.muted);
    EXPECT_FLOAT_EQ(s.volume, 0.5f);
    EXPECT_NEAR(fractionOf(raw(sourceName).volume), 0.5, 1e-6);
}

TEST_F(MicPulse, NoCaptureSourceIsNotFound) {
    const std::string monitor = raw(sinkName + ".monitor").description;
    // An empty description would be a blank label, which reads the default source and would find
    // the test microphone.
    ASSERT_FALSE(monitor.empty());
    // The monitor's real description shows that a source the server does have is still refused,
    // not merely that an unknown name fails to match.
    for (const std::string& label : {std::string("Fone Bluetooth inexistente"), monitor}) {
        const MicSystemState s = run(label, false);
        EXPECT_FALSE(s.found) << label;
        EXPECT_EQ(micSystemStateJson(s).dump(), R"({"found":false,"name":"","muted":false,"volume":0.0})");
    }
    // A sink's monitor standing as the default source is no microphone either.
    setDefaultSource(sinkName + ".monitor");
    const MicSystemState s = run(std::nullopt, false);
    // Put back straight after the reading, since other tests read without a label and expect the
    // test source.
    setDefaultSource(sourceName);
    EXPECT_FALSE(s.found);
}

TEST_F(MicPulse, CommandsAreAnsweredOffTheCallingThread) {
    put(true, 0.5);
    std::vector<std::function<void()>> queued;
    // This runner stores the tasks instead of running them, so the test decides when and on which
    // thread they run.
    CommandTable table([&](std::function<void()> task) { queued.push_back(std::move(task)); });
    registerMicSystemCommands(table, systemMicPlatform(), [](const std::string&, const std::string&) {});

    std::vector<CommandOutcome> answers;
    std::vector<std::thread::id> answeredOn;
    for (const char* command : {"mic_system_state", "mic_system_unmute"}) {
        EXPECT_TRUE(table.invoke(command, Json{{"label", description}}, {}, [&](CommandOutcome o) {
            answers.push_back(std::move(o));
            answeredOn.push_back(std::this_thread::get_id());
        }));
    }
    // Invoking returned without touching the server: nothing is answered until the tasks run elsewhere.
    EXPECT_TRUE(answers.empty());
    ASSERT_EQ(queued.size(), 2u);
    std::thread worker([&] {
        for (auto& task : queued) task();
    });
    // The join comes before the vectors are read, so they need no lock of their own.
    worker.join();
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& id : answeredOn) EXPECT_NE(id, std::this_thread::get_id());
    ASSERT_TRUE(answers[0].ok) << answers[0].error;
    // The tasks ran in the order of the calls, so the state was read before the unmute took
    // effect.
    EXPECT_EQ(answers[0].value["muted"], true);
    ASSERT_TRUE(answers[1].ok) << answers[1].error;
    EXPECT_EQ(answers[1].value.dump(), R"({"found":true,"name":")" + description + R"(","muted":false,"volume":0.5})");
}

}  // namespace

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // The name is kept as a pointer and must outlive the object; the callers pass literals. The
    // old value is copied because setenv may invalidate what getenv returned.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // A variable that was not set before is removed again, which is different from leaving it
        // empty.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Outside the MicPulse fixture, so it also runs where no server is reachable. libpulse takes the
// server address from PULSE_SERVER, and no socket exists at this path.
TEST(MicPulseConnection, NoServerIsAnError) {
    ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/qlm-no-server");
    try {
        run(std::nullopt, false);
        FAIL() << "expected an error";
    } catch (const CommandError& e) {
        EXPECT_EQ(std::string(e.what()), "pa_context_connect: Connection refused");
    }
}

}  // namespace

namespace {

namespace fs = std::filesystem;

class MicSoundSettings : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qlm-sound-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        path_ = std::make_unique<ScopedEnv>("PATH", (dir_ / "bin").string());
    }
    void TearDown() override {
        path_.reset();
        fs::remove_all(dir_);
    }

    // A stand-in tool that writes its name and arguments to the marker file; `runs` false gives one that
    // cannot be executed.
    void tool(const std::string& name, bool runs = true) {
        const fs::path p = dir_ / "bin" / name;
        std::ofstream(p) << (runs ? "#!/bin/sh\necho " + name + " \"$@\" > '" + marker().string() + "'\n"
                                  : std::string("#!/nonexistent/interpreter\n"));
        // The broken tool is made executable too: it looks installed, and fails only when the
        // kernel cannot find its interpreter.
        chmod(p.c_str(), 0755);
    }

    fs::path marker() const { return dir_ / "started.txt"; }

    // What the started tool wrote; waits for the detached process, giving up after a generous while.
    std::string started() const {
        // 1000 rounds of 10 ms, so about 10 seconds at most.
        for (int i = 0; i < 1000; ++i) {
            std::ifstream in(marker());
            std::string line;
            // The shell creates the marker before echo writes to it; an empty file fails getline
            // and the loop goes on waiting.
            if (in && std::getline(in, line)) return line;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "(nothing started)";
    }

    CommandOutcome openThroughTheCommand() {
        // Tasks run inside invoke(), so the outcome is set before it returns; otherwise the
        // placeholder failure shows up in the test.
        CommandTable table([](std::function<void()> task) { task(); });
        registerMicSystemCommands(table, systemMicPlatform(), [](const std::string&, const std::string&) {});
        CommandOutcome out = CommandOutcome::failure("not answered");
        table.invoke("open_sound_settings", Json::object(), {}, [&](CommandOutcome o) { out = std::move(o); });
        return out;
    }

    fs::path dir_;
    std::unique_ptr<ScopedEnv> path_;
};

TEST_F(MicSoundSettings, StartsTheFirstInstalledToolThatStarts) {
    // pavucontrol is created first but gnome-control-center is expected, so the order comes from
    // the launcher's preference and not from the directory.
    tool("pavucontrol");
    tool("gnome-control-center");
    auto out = openThroughTheCommand();
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_TRUE(out.value.is_null());
    EXPECT_EQ(started(), "gnome-control-center sound");

    // Without this, started() would return the line of the first run at once.
    fs::remove(marker());
    tool("gnome-control-center", false);
    out = openThroughTheCommand();
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(started(), "pavucontrol");
}

TEST_F(MicSoundSettings, NoToolIsTheCommandsError) {
    auto out = openThroughTheCommand();
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error, "Failed to open the sound settings: no sound settings program is installed");

    // A tool that is present but cannot start gives another message than none at all, and it names
    // the tool.
    tool("pavucontrol", false);
    out = openThroughTheCommand();
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error, "Failed to open the sound settings: could not start pavucontrol");
}

}  // namespace
