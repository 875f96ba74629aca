/*
 * Pins down, character for character, the diagnostic text a user can copy out of the application,
 * and the two steps that feed it. A JSON context goes through parseDiagnosticContext, which
 * accepts an object or a five-place array, and diagnosticText joins the result with version,
 * system, moment and log folder. A fixed LocalMoment keeps the expected texts exact. Where the
 * system zone matters, a ZoneGuard must be in place before the moment is converted, because the
 * zone belongs to the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "command_table.h"
#include "diagnostics.h"
#include "log_commands.h"
#include "logs_test_support.h"

using namespace qlm;
using namespace qlm::testing;

namespace {

// 14:07:09.123 on the clock at three hours behind UTC. The offset is in seconds, -10800, and
// describes the other fields without shifting them.
LocalMoment exampleMoment() {
    LocalMoment m;
    m.year = 2026;
    m.month = 3;
    m.day = 5;
    m.hour = 14;
    m.minute = 7;
    m.second = 9;
    m.nanos = 123'000'000;
    m.offsetSeconds = -3 * 3600;
    return m;
}

const char* const kWinLogs = "C:\\Users\\ana\\AppData\\Local\\com.quilmo.desktop\\logs";

// Sets TZ for the life of the guard.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* tz) {
        // The old value is copied into a string before setenv runs, since the pointer from getenv
        // may no longer hold after the environment changes.
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        // Without tzset the C library could go on using the zone of the guard that has just ended.
        tzset();
    }

private:
    // Tells an unset TZ from one set to an empty string; the first must be removed again, not set.
    bool had_ = false;
    std::string old_;
};

}  // namespace

TEST(DiagnosticText, FullContextInTheFixedOrder) {
    // Members arrive in any order, with extras; the lines keep the fixed order.
    const Json ctx = {{"last_error", "2026-03-05T17:07:01.000Z sip_failed {\"code\":1}"},
                      {"user_name", "ignored"},
                      {"identity_id", 0},
                      {"extension", "2041"},
                      {"user_email", "ana@example.com"},
                      {"api_base_url", "https://pbx.example.com"}};
    const std::string text = diagnosticText(parseDiagnosticContext(ctx, "get_diagnostic_snippet"), "3.43.2",
                                            "windows x86_64", exampleMoment(), kWinLogs);
    // Accented letters are spelled as UTF-8 bytes, so the comparison does not depend on the source
    // encoding. An identity_id of 0 still gets its line: presence decides, not the value.
    EXPECT_EQ(text,
              "--- Quilmo Desktop \xE2\x80\x94 Diagn\xC3\xB3stico ---\n"
              "Vers\xC3\xA3o: 3.43.2\n"
              "OS: windows x86_64\n"
              "Quando: 2026-03-05T14:07:09.123-03:00\n"
              "API: https://pbx.example.com\n"
              "Usu\xC3\xA1rio: ana@example.com\n"
              "Ramal: 2041\n"
              "Identity ID: 0\n"
              "\xC3\x9Altimo erro: 2026-03-05T17:07:01.000Z sip_failed {\"code\":1}\n"
              "Logs: C:\\Users\\ana\\AppData\\Local\\com.quilmo.desktop\\logs\n"
              "------------------------------------");
}

TEST(DiagnosticText, AbsentMembersLeaveOnlyTheSixFixedLines) {
    // An empty object, an array of nulls and explicit null members all count as absent.
    for (const Json& ctx : {Json::object(), Json::array({nullptr, nullptr, nullptr, nullptr, nullptr}),
                            Json{{"api_base_url", nullptr}, {"identity_id", nullptr}}}) {
        const std::string text = diagnosticText(parseDiagnosticContext(ctx, "get_diagnostic_snippet"), "3.43.2",
                                                "linux x86_64", exampleMoment(), "/home/ana/logs");
        // Six lines hold five line feeds, because the closing rule has none after it. The next
        // check covers 37 characters: one line feed and 36 dashes.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << ctx.dump();
        EXPECT_EQ(text.substr(text.size() - 37), "\n" + std::string(36, '-'));
        EXPECT_EQ(text.find("Identity ID"), std::string::npos);
        EXPECT_NE(text.find("\nLogs: /home/ana/logs\n"), std::string::npos);
    }
}

TEST(DiagnosticText, ValuesGoInAsGiven) {
    // The array form goes by position: API address, e-mail, extension, identity, last error. An
    // empty string is present and keeps its line, unlike null. The smallest 64-bit value is
    // written as a subtraction because its digits alone do not fit a signed literal.
    const Json ctx = Json::array({"", "a\nb", nullptr, -9223372036854775807LL - 1, nullptr});
    const std::string text = diagnosticText(parseDiagnosticContext(ctx, "get_diagnostic_snippet"), "3.43.2",
                                            "linux x86_64", exampleMoment(), "/l");
    EXPECT_NE(text.find("\nAPI: \nUsu\xC3\xA1rio: a\nb\nIdentity ID: -9223372036854775808\nLogs: /l\n"),
              std::string::npos)
        << text;
    const DiagnosticContext max =
        parseDiagnosticContext(Json{{"identity_id", 9223372036854775807ULL}}, "get_diagnostic_snippet");
    EXPECT_EQ(max.identity_id, INT64_MAX);
}

TEST(DiagnosticContextReader, RefusesWrongShapesAndTypes) {
    // An array must have exactly five places, and a null context is refused although null members
    // are fine. Identity takes integers only: 1e3 is refused as a floating number despite being
    // whole, and 9223372036854775808 is one above the largest signed value.
    const std::vector<Json> bad = {
        Json("text"),
        Json(5),
        Json(nullptr),
        Json::array({nullptr, nullptr, nullptr, nullptr}),
        Json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}),
        Json{{"identity_id", 1.5}},
        Json{{"identity_id", 1e3}},
        Json{{"identity_id", "7"}},
        Json{{"identity_id", 9223372036854775808ULL}},
        Json{{"api_base_url", 3}},
        Json{{"last_error", Json::object()}},
        Json::array({nullptr, nullptr, 2041, nullptr, nullptr}),
    };
    for (const Json& ctx : bad)
        EXPECT_THROW(parseDiagnosticContext(ctx, "get_diagnostic_snippet"), ArgumentError) << ctx.dump();
    // The loop above has already proved that this input throws, so here only the wording matters:
    // it must name both the member and the command.
    try {
        parseDiagnosticContext(Json{{"identity_id", "7"}}, "get_diagnostic_snippet");
    } catch (const ArgumentError& e) {
        EXPECT_NE(std::string(e.what()).find("identity_id"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("get_diagnostic_snippet"), std::string::npos);
    }
}

TEST(Rfc3339, FewestFractionDigitsAndANumericOffset) {
    // Fractions come in groups of three digits: none, 3, 6 or 9. So 100'000'000 ns prints .100,
    // not .1, and -34200 seconds prints -09:30.
    const std::vector<std::tuple<std::uint32_t, int, const char*>> cases = {
        {0, -10800, "2026-03-05T14:07:09-03:00"},
        {123'000'000, -10800, "2026-03-05T14:07:09.123-03:00"},
        {100'000'000, 0, "2026-03-05T14:07:09.100+00:00"},
        {123'456'000, 19800, "2026-03-05T14:07:09.123456+05:30"},
        {123'456'789, -34200, "2026-03-05T14:07:09.123456789-09:30"},
        {1, 3600, "2026-03-05T14:07:09.000000001+01:00"},
    };
    for (const auto& [nanos, offset, want] : cases) {
        LocalMoment m = exampleMoment();
        m.nanos = nanos;
        m.offsetSeconds = offset;
        EXPECT_EQ(formatRfc3339(m), want);
    }
}

TEST(Rfc3339, LocalMomentReadsTheZoneOfTheSystem) {
    // POSIX zone strings count hours west of Greenwich, so the 3 here means UTC-3.
    ZoneGuard zone("<-03>3");
    // 2026-03-05T17:07:09.123Z
    const auto when = std::chrono::system_clock::from_time_t(1772730429) + std::chrono::milliseconds(123);
    EXPECT_EQ(formatRfc3339(localMoment(when)), "2026-03-05T14:07:09.123-03:00");
    // The guards nest and end in reverse order, so the outer one restores the original zone last.
    // UTC is written +00:00, not Z.
    ZoneGuard utc("UTC0");
    EXPECT_EQ(formatRfc3339(localMoment(std::chrono::system_clock::from_time_t(1772730429))),
              "2026-03-05T17:07:09+00:00");
}

TEST(DiagnosticSnippet, UsesTheRunningBuildTheClockAndTheLogFolder) {
    TempDir dir;
    LogCommandEnv env;
    // Captures dir by reference, so the folder has to outlive env.
    env.resolveDir = [&] { return dir / "logs"; };
    env.version = "3.43.2";
    env.now = [] { return std::chrono::system_clock::from_time_t(1772730429); };
    ZoneGuard zone("<-03>3");
    const std::string text = diagnosticSnippet(env, DiagnosticContext{});
    EXPECT_EQ(text, "--- Quilmo Desktop \xE2\x80\x94 Diagn\xC3\xB3stico ---\nVers\xC3\xA3o: 3.43.2\nOS: " +
                        buildOsWords() + "\nQuando: 2026-03-05T14:07:09-03:00\nLogs: " + (dir / "logs").string() +
                        "\n" + std::string(36, '-'));
#if defined(__linux__) && defined(__x86_64__)
    EXPECT_EQ(buildOsWords(), "linux x86_64");
#endif
    // A folder name that is not text still gives a text.
    env.resolveDir = [&] {
        return dir /
               "l\xff"
               "gs";
    };
    // The byte 0xFF cannot occur in UTF-8 and comes out as U+FFFD, the bytes EF BF BD.
    EXPECT_NE(diagnosticSnippet(env, DiagnosticContext{}).find("/l\xEF\xBF\xBDgs\n"), std::string::npos);
}
