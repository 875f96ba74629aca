/*
 * Answers questions about a microphone's system mute and volume and, on request, unmutes it. Each
 * microphone command takes an optional label from its arguments and hands it to runMicSystemTask,
 * which opens the endpoints for that one call; readOrUnmuteCaptureDevice then picks a device and
 * reads or changes it, and micSystemStateJson shapes the answer. No device state is kept between
 * calls, and the system is reached only through the functions in MicPlatform. Labels and device
 * names are compared byte for byte as UTF-8, so the label is trimmed first.
 */
#include "mic_system.h"

#include <charconv>
#include <cmath>

#include "command_error.h"
#include "command_table.h"
#include "log.h"

namespace qlm {

namespace {

// The double that the shortest decimal text of `value` names; the JSON writer then prints that same
// shortest text, where the float widened to double would print all of its binary digits (0.800000011920929).
double shortestAsDouble(float value) {
    // The shortest form of a float is far below 64 characters, so the result of to_chars needs no
    // check. 0.8f is written as "0.8", which then reads back as the double 0.8.
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, value);
    double out = 0;
    // from_chars/to_chars ignore the C locale, which Qt sets from the environment (a decimal comma in pt_BR).
    std::from_chars(buf, written.ptr, out);
    return out;
}

bool isUnicodeWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the code point that starts at `i`; `len` gets its length in bytes. A malformed sequence reads as
// one byte that is not white space.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t& len) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte give the length: 0xC2 >> 5 is 6, so two bytes follow the
    // two-byte form. A continuation byte such as 0xA0 fits no pattern and gives 0.
    std::size_t n = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    // This also catches a sequence cut off by the end of the text, which keeps s[i + k] below
    // within range.
    if (n == 0 || i + n > s.size()) {
        len = 1;
        return 0xFFFD;
    }
    char32_t c = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            len = 1;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: for C2 A0, c starts as 0x02 and becomes (0x02 <<
        // 6) | 0x20 = 0xA0, the no-break space.
        c = (c << 6) | (b & 0x3F);
    }
    len = n;
    return c;
}

}  // namespace

Json micSystemStateJson(const MicSystemState& state) {
    Json out = Json::object();
    out["found"] = state.found;
    out["name"] = state.name;
    out["muted"] = state.muted;
    if (std::isfinite(state.volume))
        out["volume"] = shortestAsDouble(state.volume);
    else
        out["volume"] = nullptr;
    return out;
}

std::string twoDecimals(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // Even the largest float needs only 39 digits, a sign, the point and two decimals, so 64 bytes
    // are enough.
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    return std::string(buf, written.ptr);
}

std::string trimUnicodeWhiteSpace(std::string_view text) {
    std::size_t begin = 0;
    // decodeAt gives a length of at least 1, so the loop moves on each time. Text that is all
    // white space ends with begin at text.size(), which skips the second loop and returns an empty
    // string.
    while (begin < text.size()) {
        std::size_t len = 0;
        if (!isUnicodeWhiteSpace(decodeAt(text, begin, len))) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        // Step back over continuation bytes to the start of the last code point (at most three).
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t len = 0;
        const char32_t c = decodeAt(text, start, len);
        // The decoded code point must end exactly at `end`. For a space followed by a stray 0x80,
        // the step back lands on the space with length 1, one byte short, so trimming stops
        // instead of cutting the stray byte along with it.
        if (start + len != end || !isUnicodeWhiteSpace(c)) break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

std::optional<std::size_t> findDeviceByLabel(const std::string& trimmedLabel, const std::vector<std::string>& names) {
    // The exact pass matters for duplicates: when two devices both carry the label's exact name,
    // this returns the first, where the pass below would return the last.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == trimmedLabel) return i;
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& n = names[i];
        // An empty name is contained in any label, so it has to be skipped explicitly.
        if (n.empty() || trimmedLabel.find(n) == std::string::npos) continue;
        // For the label "Default - USB Mic", the names "Mic" (3 bytes) and "USB Mic" (7 bytes) are
        // both contained, and the longer one wins in either order.
        if (!best || n.size() >= names[*best].size()) best = i;
    }
    return best;
}

MicSystemState readOrUnmuteCaptureDevice(AudioEndpoints& endpoints, const std::optional<std::string>& label,
                                         bool unmute, const MicLogFn& log) {
    // A missing, empty or all-white label ends up as the empty string, which selects the default
    // device.
    const std::string trimmed = label ? trimUnicodeWhiteSpace(*label) : std::string();
    // Listed endpoints stay alive until the call ends; the chosen one is taken out of the list.
    std::vector<std::unique_ptr<CaptureEndpoint>> listed;
    std::unique_ptr<CaptureEndpoint> chosen;
    if (trimmed.empty()) {
        chosen = endpoints.defaultCapture();
        if (!chosen) return MicSystemState::notFound();
    } else {
        std::vector<std::string> names;
        for (auto& endpoint : endpoints.activeCaptures()) {
            if (!endpoint) continue;
            std::optional<std::string> name = endpoint->friendlyName();
            if (!name) continue;
            // `names` and `listed` grow together, and endpoints without a readable name enter
            // neither, so an index into one is valid for the other.
            names.push_back(std::move(*name));
            listed.push_back(std::move(endpoint));
        }
        const std::optional<std::size_t> index = findDeviceByLabel(trimmed, names);
        if (!index) return MicSystemState::notFound();
        chosen = std::move(listed[*index]);
    }

    // An unreadable name does not fail the call: the default device is then reported as found,
    // with an empty name.
    const std::string name = chosen->friendlyName().value_or(std::string());
    std::unique_ptr<EndpointVolume> volume = chosen->openVolume();
    if (unmute) {
        // The mute is cleared before the volume is read, as the log line says "after the mute". If
        // a later step throws, the device stays unmuted.
        volume->setMute(false);
        const float before = volume->getMasterVolumeScalar();
        const std::string head = "Microphone '" + name + "' turned on in Windows: volume " + twoDecimals(before);
        // A volume of 0.25 is raised to 0.8, while one of exactly 0.3f is kept, because the
        // comparison is strict.
        if (micVolumeNeedsRaise(before)) {
            volume->setMasterVolumeScalar(kMicVolumeTarget);
            log(kMicImpLogTarget, head + " after the mute, raised to " + twoDecimals(kMicVolumeTarget));
        } else {
            log(kMicImpLogTarget, head + " after the mute, kept");
        }
    }
    MicSystemState state;
    state.found = true;
    state.name = name;
    // Both values are read back from the device rather than taken from what was set, so the answer
    // shows what the system reports after the change.
    state.muted = volume->getMute();
    state.volume = volume->getMasterVolumeScalar();
    return state;
}

MicSystemState runMicSystemTask(const MicPlatform& platform, const std::optional<std::string>& label, bool unmute,
                                const MicLogFn& log) {
    try {
        std::unique_ptr<AudioEndpoints> endpoints = platform.openEndpoints();
        return readOrUnmuteCaptureDevice(*endpoints, label, unmute, log);
    } catch (const CommandError&) {
        // Passed on unchanged, since the handlers below would alter its text.
        throw;
    } catch (const std::exception& e) {
        throw CommandError(std::string("Microphone state task failed: ") + e.what());
    } catch (...) {
        throw CommandError("Microphone state task failed: unknown failure");
    }
}

void registerMicSystemCommands(CommandTable& table, MicPlatform platform) {
    registerMicSystemCommands(table, std::move(platform), [](const std::string& target, const std::string& message) {
        log::info(target, message);
    });
}

void registerMicSystemCommands(CommandTable& table, MicPlatform platform, MicLogFn log) {
    // The handlers hold their own copies of `platform` and `log`, because they run long after this
    // function has returned.
    table.add("mic_system_state", RunsOn::Task, [platform, log](const Json& args, CommandContext&) {
        const std::optional<std::string> label = optionalString(args, "label", "mic_system_state");
        return micSystemStateJson(runMicSystemTask(platform, label, false, log));
    });
    table.add("mic_system_unmute", RunsOn::Task, [platform, log](const Json& args, CommandContext&) {
        const std::optional<std::string> label = optionalString(args, "label", "mic_system_unmute");
        // Logged before any device is opened, so the request shows up even when the work fails.
        log(kMicLogTarget, "Microphone: Ativar (unmute in Windows) requested");
        return micSystemStateJson(runMicSystemTask(platform, label, true, log));
    });
    table.add("open_sound_settings", RunsOn::MainThread, [platform](const Json&, CommandContext&) {
        try {
            platform.openSoundSettings();
        } catch (const std::exception& e) {
            throw CommandError(std::string("Failed to open the sound settings: ") + e.what());
        }
        return Json(nullptr);
    });
}

}  // namespace qlm
