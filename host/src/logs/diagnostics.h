#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "json.h"

namespace qlm {

// What the UI passes to `get_diagnostic_snippet` as `ctx`.
struct DiagnosticContext {
    std::optional<std::string> api_base_url;
    std::optional<std::string> user_email;
    std::optional<std::string> extension;
    std::optional<std::int64_t> identity_id;
    std::optional<std::string> last_error;
};

// Reads `ctx` as an object (other members ignored) or as an array of exactly five values in member order.
// A missing or null member is absent. Anything else throws ArgumentError naming the key and `command`.
DiagnosticContext parseDiagnosticContext(const Json& ctx, const std::string& command);

// A moment in local time with its UTC offset.
struct LocalMoment {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::uint32_t nanos = 0;
    int offsetSeconds = 0;
};
LocalMoment localMoment(std::chrono::system_clock::time_point when);

// RFC 3339 with the fewest fraction digits (none, 3, 6 or 9) and a numeric offset (never "Z").
std::string formatRfc3339(const LocalMoment& m);

// The operating system and processor family of this build, e.g. "linux x86_64" or "windows x86_64".
std::string buildOsWords();

// The diagnostics text: lines joined by LF, ending with 36 hyphens and no line feed. `logTrouble`, when not
// empty, says what the log file could not take.
std::string diagnosticText(const DiagnosticContext& ctx, const std::string& version, const std::string& osWords,
                           const LocalMoment& when, const std::string& logDir, const std::string& logTrouble = "");

}  // namespace qlm
