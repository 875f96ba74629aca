/*
 * Turns the JSON context sent by the page into a block of text for a diagnosis.
 * parseDiagnosticContext checks the input and fills a DiagnosticContext; localMoment splits a
 * clock reading into local fields and an offset, which formatRfc3339 prints. diagnosticText then
 * joins these with the version, system words and log directory supplied by its caller. The
 * functions share no changing state.
 */
#include "diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "command_table.h"
#include "log_sinks.h"

namespace qlm {

namespace {

// The order is fixed: position i is also the index in the array form, and parseDiagnosticContext
// reads index 3 as the integer.
const char* const kMembers[] = {"api_base_url", "user_email", "extension", "identity_id", "last_error"};

ArgumentError wrongType(const std::string& key, const std::string& command, const std::string& expected) {
    return ArgumentError("invalid args `ctx` for command `" + command + "`: invalid type for `" + key + "`, expected " +
                         expected);
}

std::optional<std::string> textMember(const Json& v, const std::string& key, const std::string& command) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) throw wrongType(key, command, "a string or null");
    return v.get<std::string>();
}

std::optional<std::int64_t> integerMember(const Json& v, const std::string& key, const std::string& command) {
    if (v.is_null()) return std::nullopt;
    // Only a number written as an integer that fits 64 signed bits: 1.5, 1e3 and "7" are refused.
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    // is_number_integer() is also true for unsigned values, so those are range-checked here:
    // 9223372036854775807 passes, one more is refused instead of wrapping to a negative number.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
        return static_cast<std::int64_t>(v.get<std::uint64_t>());
    throw wrongType(key, command, "an integer (i64) or null");
}

// Days from 1970-01-01 to a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted to round down: -1 gives -400 /
    // 400 = -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March: 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days. For 1970-01-01, era is 4 and doe is 135080, so 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

DiagnosticContext parseDiagnosticContext(const Json& ctx, const std::string& command) {
    // Stands in for missing members. The pointers in values refer to it or into ctx, so it must
    // live until the last member is read.
    const Json null = nullptr;
    const Json* values[5];
    if (ctx.is_object()) {
        for (int i = 0; i < 5; ++i) {
            auto it = ctx.find(kMembers[i]);
            values[i] = it == ctx.end() ? &null : &*it;
        }
    } else if (ctx.is_array() && ctx.size() == 5) {
        for (int i = 0; i < 5; ++i) values[i] = &ctx[static_cast<std::size_t>(i)];
    } else {
        throw ArgumentError("invalid args `ctx` for command `" + command +
                            "`: expected an object DiagnosticContext or an array of 5 elements");
    }
    DiagnosticContext out;
    // Members are checked in this order, so with several wrong types the error names the first.
    out.api_base_url = textMember(*values[0], kMembers[0], command);
    out.user_email = textMember(*values[1], kMembers[1], command);
    out.extension = textMember(*values[2], kMembers[2], command);
    out.identity_id = integerMember(*values[3], kMembers[3], command);
    out.last_error = textMember(*values[4], kMembers[4], command);
    return out;
}

LocalMoment localMoment(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto since = when.time_since_epoch();
    auto secs = duration_cast<seconds>(since);
    auto nanos = duration_cast<nanoseconds>(since - secs).count();
    // duration_cast truncates toward zero, so a time before 1970 leaves a negative rest: -0.25 s
    // becomes second -1 plus 750,000,000 ns.
    if (nanos < 0) {
        nanos += 1'000'000'000;
        secs -= seconds(1);
    }
    const std::time_t t = static_cast<std::time_t>(secs.count());
    const std::tm tm = log::localTimeOrUtc(t);
    LocalMoment m;
    m.year = tm.tm_year + 1900;
    m.month = tm.tm_mon + 1;
    m.day = tm.tm_mday;
    m.hour = tm.tm_hour;
    m.minute = tm.tm_min;
    m.second = tm.tm_sec;
    m.nanos = static_cast<std::uint32_t>(nanos);
    // The offset is what the local wall clock reads minus what UTC reads, at this moment.
    const std::int64_t wall =
        daysFromCivil(m.year, static_cast<unsigned>(m.month), static_cast<unsigned>(m.day)) * 86400 + m.hour * 3600 +
        m.minute * 60 + m.second;
    // A wall clock at 09:00 when UTC reads 12:00 gives -10800. Taking the difference at this very
    // moment includes daylight saving time.
    m.offsetSeconds = static_cast<int>(wall - static_cast<std::int64_t>(t));
    return m;
}

std::string formatRfc3339(const LocalMoment& m) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", m.year, m.month, m.day, m.hour, m.minute, m.second);
    std::string out = buf;
    if (m.nanos != 0) {
        // The coarsest exact unit wins: 120,000,000 ns prints .120, while 1,500 ns needs all nine
        // digits, .000001500.
        if (m.nanos % 1'000'000 == 0)
            std::snprintf(buf, sizeof buf, ".%03u", m.nanos / 1'000'000);
        else if (m.nanos % 1'000 == 0)
            std::snprintf(buf, sizeof buf, ".%06u", m.nanos / 1'000);
        else
            std::snprintf(buf, sizeof buf, ".%09u", m.nanos);
        out += buf;
    }
    // The sign is printed separately, so the division works on the absolute value: -12600 s is 210
    // minutes and prints -03:30. Zero prints +00:00, and leftover seconds are dropped.
    const int offsetMinutes = std::abs(m.offsetSeconds) / 60;
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", m.offsetSeconds < 0 ? '-' : '+', offsetMinutes / 60,
                  offsetMinutes % 60);
    return out + buf;
}

std::string buildOsWords() {
#if defined(_WIN32)
    std::string os = "windows";
#elif defined(__APPLE__)
    std::string os = "macos";
#elif defined(__linux__)
    std::string os = "linux";
#else
    std::string os = "unknown";
#endif
#if defined(__x86_64__) || defined(_M_X64)
    return os + " x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return os + " aarch64";
#else
    return os + " unknown";
#endif
}

std::string diagnosticText(const DiagnosticContext& ctx, const std::string& version, const std::string& osWords,
                           const LocalMoment& when, const std::string& logDir, const std::string& logTrouble) {
    std::string t = "--- Quilmo Desktop \u2014 Diagn\u00f3stico ---\n";
    t += "Vers\u00e3o: " + version + "\n";
    t += "OS: " + osWords + "\n";
    t += "Quando: " + formatRfc3339(when) + "\n";
    // An absent member gets no line at all, while a present but empty string still prints its
    // label.
    if (ctx.api_base_url) t += "API: " + *ctx.api_base_url + "\n";
    if (ctx.user_email) t += "Usu\u00e1rio: " + *ctx.user_email + "\n";
    if (ctx.extension) t += "Ramal: " + *ctx.extension + "\n";
    if (ctx.identity_id) t += "Identity ID: " + std::to_string(*ctx.identity_id) + "\n";
    if (ctx.last_error) t += "\u00daltimo erro: " + *ctx.last_error + "\n";
    t += "Logs: " + logDir + "\n";
    if (!logTrouble.empty()) t += "Falha no log: " + logTrouble + "\n";
    t += std::string(36, '-');
    return t;
}

}  // namespace qlm
