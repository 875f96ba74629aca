#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"

namespace qlm {

class CommandTable;

// What both microphone commands answer: the chosen capture device's system mute and volume.
struct MicSystemState {
    bool found = false;
    std::string name;
    bool muted = false;
    float volume = 0.0f;

    static MicSystemState notFound() { return {}; }
};

inline constexpr float kMicVolumeFloor = 0.3f;
inline constexpr float kMicVolumeTarget = 0.8f;

inline constexpr const char* kMicLogTarget = "quilmo_desktop_lib::mic_system";
inline constexpr const char* kMicImpLogTarget = "quilmo_desktop_lib::mic_system::imp";

// The page's form: keys in a fixed order, the volume as the shortest text that reads back as the same
// 32-bit float, null when the volume is not a finite number.
Json micSystemStateJson(const MicSystemState& state);

// `value` with two decimals, as the unmute log lines show it ("0.80", "NaN").
std::string twoDecimals(float value);

// Strips the Unicode White_Space characters from both ends of UTF-8 text.
std::string trimUnicodeWhiteSpace(std::string_view text);

// Chooses among the friendly names (in endpoint order): the first exact match, else the longest non-empty
// name contained in the label (bytes of UTF-8; the later of equal lengths). No match falls back to nothing.
std::optional<std::size_t> findDeviceByLabel(const std::string& trimmedLabel, const std::vector<std::string>& names);

// Whether the unmute step lifts this volume to the target (a NaN is left alone).
inline bool micVolumeNeedsRaise(float volume) {
    return volume < kMicVolumeFloor;
}

// The volume control of one capture endpoint. Every call throws CommandError with the text
// "{call}: {cause}" of the failed system call.
class EndpointVolume {
public:
    virtual ~EndpointVolume() = default;
    virtual void setMute(bool muted) = 0;
    virtual bool getMute() = 0;
    virtual float getMasterVolumeScalar() = 0;
    virtual void setMasterVolumeScalar(float volume) = 0;
};

class CaptureEndpoint {
public:
    virtual ~CaptureEndpoint() = default;
    // None when it cannot be read; never throws.
    virtual std::optional<std::string> friendlyName() = 0;
    // Throws CommandError when the endpoint's volume control cannot be opened.
    virtual std::unique_ptr<EndpointVolume> openVolume() = 0;
};

// One call's view of the system's capture devices; opened afresh for every call and closed when it ends.
// Endpoints handed out must not outlive it.
class AudioEndpoints {
public:
    virtual ~AudioEndpoints() = default;
    // The default capture device; none when there is none or it cannot be had.
    virtual std::unique_ptr<CaptureEndpoint> defaultCapture() = 0;
    // The active capture devices in the system's order, leaving out any that cannot be taken.
    // Throws CommandError when the list itself cannot be read.
    virtual std::vector<std::unique_ptr<CaptureEndpoint>> activeCaptures() = 0;
};

using MicLogFn = std::function<void(const std::string& target, const std::string& message)>;

// The OS side: opening the devices for one call (throws CommandError when that fails), and the sound settings.
struct MicPlatform {
    std::function<std::unique_ptr<AudioEndpoints>()> openEndpoints;
    // Throws CommandError with the opener's own error text.
    std::function<void()> openSoundSettings;
};

// Reads the state of the labelled (or default) capture device; with `unmute`, first clears its mute and lifts
// a volume below the floor to the target. Throws CommandError with the failed step's text.
MicSystemState readOrUnmuteCaptureDevice(AudioEndpoints& endpoints, const std::optional<std::string>& label,
                                         bool unmute, const MicLogFn& log);

// One call of either microphone command, from opening the devices to closing them. Anything that escapes
// the device work other than its own error texts becomes "Microphone state task failed: ...".
MicSystemState runMicSystemTask(const MicPlatform& platform, const std::optional<std::string>& label, bool unmute,
                                const MicLogFn& log);

// mic_system_state and mic_system_unmute (off the main thread) and open_sound_settings (main thread).
void registerMicSystemCommands(CommandTable& table, MicPlatform platform);
void registerMicSystemCommands(CommandTable& table, MicPlatform platform, MicLogFn log);

// This OS's implementation (PulseAudio on Linux, Core Audio on Windows).
MicPlatform systemMicPlatform();

}  // namespace qlm
