/*
 * Checks the path of a log line from the host, the page or the framework, through the level gates,
 * to the file and the web view. Gate tests install sinks behind the log functions with a
 * FacadeGuard; most file tests hand records straight to a LogFileSink through logTo, which skips
 * the gates and allows a chosen time. Rotation depends on the sink's own byte count and an
 * injected clock, so the names of rotated files are known in advance. The last tests replace the
 * file by a fake disk that refuses writes, to follow how lost lines are counted and reported.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <set>
#include <thread>

#include "log.h"
#include "log_sinks.h"
#include "logs_test_support.h"

using namespace qlm;
using namespace qlm::testing;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kLimit = log::LogFileSink::kSizeLimit;
// "[2026-03-05 14:07:09] [INFO] " is 29 bytes; the line feed adds one.
constexpr std::size_t kInfoOverhead = 30;

void logTo(spdlog::sinks::sink& sink, log::Level level, const std::string& message,
           std::chrono::system_clock::time_point when = std::chrono::system_clock::now()) {
    // The record only refers to the message text. That is enough because sink.log finishes before
    // message goes out of scope.
    spdlog::details::log_msg msg(spdlog::source_loc{}, "quilmo_desktop_lib", log::toSpdLevel(level), message);
    // Replaces the time taken at construction, so the stamp in the line can be compared exactly.
    msg.time = when;
    sink.log(msg);
}

// A rotation clock that moves one second further at every rotation, so every rotated name is new.
log::LogFileSink::RotationClock steppingClock() {
    // The counter is shared, so copies of the clock continue one sequence instead of each starting
    // again at zero.
    auto n = std::make_shared<int>(0);
    return [n] {
        const int s = (*n)++;
        // The first rotation is named 14-00-00 and the 76th 14-01-15. Names repeat after 3600
        // rotations, which is the upper bound for a test that relies on unique names.
        return wallClock(2026, 3, 5, 14, s / 60 % 60, s % 60);
    };
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(LogLine, TimeLevelAndMessageOnlyInLocalTime) {
    const auto when = localTime(2026, 3, 5, 14, 7, 9);
    EXPECT_EQ(log::formatLogRecord(log::Level::Info, "Log level changed to DEBUG", when),
              "[2026-03-05 14:07:09] [INFO] Log level changed to DEBUG");
    const std::pair<log::Level, const char*> names[] = {{log::Level::Error, "ERROR"},
                                                        {log::Level::Warn, "WARN"},
                                                        {log::Level::Info, "INFO"},
                                                        {log::Level::Debug, "DEBUG"},
                                                        {log::Level::Trace, "TRACE"}};
    for (const auto& [level, name] : names)
        EXPECT_EQ(log::formatLogRecord(level, "x", localTime(2001, 1, 2, 3, 4, 5)),
                  std::string("[2001-01-02 03:04:05] [") + name + "] x");
    // No escaping: a message with line breaks continues on further lines.
    EXPECT_EQ(log::formatLogRecord(log::Level::Warn, "a\nb\r\n\"c\"", when),
              "[2026-03-05 14:07:09] [WARN] a\nb\r\n\"c\"");
    // Hyphens stand between the time parts, and hour 4 is padded to 04, so sorting the names also
    // sorts them by time.
    EXPECT_EQ(log::rotatedFileName("quilmo", wallClock(2026, 3, 5, 4, 7, 9)), "quilmo_2026-03-05_04-07-09.log");
}

TEST(LogGates, HostLinesPassBothGatesPageLinesOnlyTheSink) {
    auto capture = std::make_shared<CaptureSink>();
    FacadeGuard guard({capture});
    const log::Level levels[] = {log::Level::Error, log::Level::Warn, log::Level::Info, log::Level::Debug,
                                 log::Level::Trace};
    // 0 silences the host entirely, 3 admits up to info and 5 admits trace.
    for (std::uint8_t inForce = 0; inForce <= 5; ++inForce) {
        log::setMaxLevel(inForce);
        // The capture keeps records from earlier rounds, so each round looks only at what was
        // added after this point.
        const std::size_t before = capture->records().size();
        for (log::Level l : levels) {
            log::write(l, "quilmo_desktop_lib", "host");
            log::writeFromPage(l, "page");
        }
        std::set<std::pair<std::string, int>> got;
        auto all = capture->records();
        for (std::size_t i = before; i < all.size(); ++i) got.insert({all[i].message, static_cast<int>(all[i].level)});
        std::set<std::pair<std::string, int>> want;
        for (log::Level l : levels) {
            const int idx = static_cast<int>(l);
            if (idx <= inForce) want.insert({"host", idx});
            // Page lines up to info get through whatever level is in force. With 1 in force, the
            // host logs errors only while the page still logs error, warn and info; with 4, both
            // reach debug.
            if (idx <= std::max<int>(3, inForce)) want.insert({"page", idx});
        }
        EXPECT_EQ(got, want) << "level in force " << int(inForce);
        // enabled answers for the host gate, so it can be false for a level at which a page line
        // would still be written.
        for (log::Level l : levels) EXPECT_EQ(log::enabled(l), static_cast<int>(l) <= inForce) << int(inForce);
    }
}

TEST(LogGates, FrameworkChatterOnlyAtDebugOrTraceItsErrorsAlways) {
    auto capture = std::make_shared<CaptureSink>();
    FacadeGuard guard({capture});
    using K = log::FrameworkKind;
    struct Case {
        K kind;
        log::Level level;
        bool atInfo;
    };
    // Warnings from the framework count as chatter and need debug, while critical and fatal
    // messages are both logged as errors.
    const Case cases[] = {{K::Debug, log::Level::Debug, false},
                          {K::Info, log::Level::Info, false},
                          {K::Warning, log::Level::Warn, false},
                          {K::Critical, log::Level::Error, true},
                          {K::Fatal, log::Level::Error, true}};
    for (std::uint8_t inForce : {std::uint8_t{3}, std::uint8_t{4}, std::uint8_t{5}}) {
        log::setMaxLevel(inForce);
        for (const Case& c : cases) {
            const std::size_t before = capture->records().size();
            // The result is true even when the level drops the message. It reports whether the
            // call was taken, not whether a line was written; false is for messages raised during
            // a write.
            EXPECT_TRUE(log::writeFromFramework(c.kind, "qt.qpa.xcb", "a message"));
            const auto all = capture->records();
            const bool written = all.size() > before;
            // A framework warning is therefore missing at 3 and present at 4, although a host
            // warning passes at both.
            EXPECT_EQ(written, inForce >= 4 || c.atInfo) << int(c.kind) << " at " << int(inForce);
            if (written) {
                EXPECT_EQ(all.back().level, c.level);
                EXPECT_EQ(all.back().message, "qt.qpa.xcb: a message");
            }
        }
    }
    // A message without a category is the framework's own.
    log::writeFromFramework(K::Critical, "", "no category");
    // The level in force is still 5 from the last round; an error would pass at 3 as well.
    EXPECT_EQ(capture->records().back().message, "qt: no category");
}

TEST(LogGates, ThePagesResizeObserverLoopNoticeIsOneDebugLineAndNoError) {
    auto capture = std::make_shared<CaptureSink>();
    FacadeGuard guard({capture});
    using K = log::FrameworkKind;
    // Debug has to be in force, or the single line kept for the notice would be dropped too and
    // could not be counted.
    log::setMaxLevel(4);
    // Six calls with two wordings give one line. Both wordings count as the same notice, so the
    // first one is kept and the other five add nothing.
    for (int i = 0; i < 3; ++i) {
        log::writeFromFramework(K::Critical, "js", "ResizeObserver loop limit exceeded");
        log::writeFromFramework(K::Critical, "js", "ResizeObserver loop completed with undelivered notifications.");
    }
    // A real page error, and the same words from elsewhere, stay errors.
    log::writeFromFramework(K::Critical, "js", "TypeError: x is undefined");
    // The category decides together with the text: only messages from js are treated as the
    // notice.
    log::writeFromFramework(K::Critical, "qt.core", "ResizeObserver loop limit exceeded");
    const auto all = capture->records();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].level, log::Level::Debug);
    EXPECT_EQ(all[0].message, "js: ResizeObserver loop limit exceeded");
    EXPECT_EQ(all[1].level, log::Level::Error);
    EXPECT_EQ(all[2].level, log::Level::Error);
}

// A sink whose writing raises a framework message, as a window-system call made while a line is copied to
// the web view may.
class RaisingSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::atomic<int> lines{0};
    std::atomic<int> refused{0};

protected:
    // Runs while base_sink holds its mutex, which is not recursive. If the raised message were
    // logged to this sink again, the same thread would wait for itself, so writeFromFramework has
    // to refuse it before it gets here.
    void sink_it_(const spdlog::details::log_msg&) override {
        ++lines;
        if (!log::writeFromFramework(log::FrameworkKind::Warning, "qt.core", "raised while writing")) ++refused;
    }
    void flush_() override {}
};

TEST(LogGates, AFrameworkMessageRaisedWhileALineIsWrittenIsNotLoggedAgain) {
    auto raising = std::make_shared<RaisingSink>();
    FacadeGuard guard({raising});
    log::setMaxLevel(5);
    log::info("quilmo_desktop_lib", "host line");
    log::writeFromFramework(log::FrameworkKind::Warning, "qt.core", "first");
    // Two lines came from outside and each raised one message during its write. Both raised
    // messages were refused, whether the outer line came from the host or from the framework.
    EXPECT_EQ(raising->lines.load(), 2);
    EXPECT_EQ(raising->refused.load(), 2);
    // Once the line is written, the thread logs framework messages again.
    EXPECT_TRUE(log::writeFromFramework(log::FrameworkKind::Warning, "qt.core", "after"));
    EXPECT_EQ(raising->lines.load(), 3);
}

TEST(LogFile, AppendsLinesWithLineFeedsAndCountsBytes) {
    TempDir dir;
    writeFile(dir / "quilmo.log", "earlier\n");
    log::LogFileSink sink(dir.path());
    // The count starts from the size of the existing file, 8 bytes for the earlier line, so a
    // restart does not give the file a fresh allowance.
    EXPECT_EQ(sink.sizeCount(), 8u);
    const auto when = localTime(2026, 3, 5, 14, 7, 9);
    logTo(sink, log::Level::Info, "Quilmo Desktop 3.43.2 started", when);
    logTo(sink, log::Level::Error, "two\nlines", when);
    const std::string want =
        "earlier\n[2026-03-05 14:07:09] [INFO] Quilmo Desktop 3.43.2 started\n"
        "[2026-03-05 14:07:09] [ERROR] two\nlines\n";
    EXPECT_EQ(readFile(dir / "quilmo.log"), want);
    // A message with a line break inside is still one record with one prefix, and all its bytes
    // are counted.
    EXPECT_EQ(sink.sizeCount(), want.size());
}

TEST(LogFile, CreatesMissingFoldersAndFailsWhenItCannot) {
    TempDir dir;
    log::LogFileSink sink(dir / "a/b/logs");
    EXPECT_TRUE(fs::exists(dir / "a/b/logs/quilmo.log"));
    writeFile(dir / "blocker", "a file where a folder should be");
    // The parent is a regular file, so the folder cannot be made. The constructor reports this by
    // throwing, unlike a write that fails later, which is only remembered as trouble.
    EXPECT_THROW(log::LogFileSink(dir / "blocker/logs"), std::runtime_error);
}

TEST(LogFile, AFileAtTheLimitRotatesAtStartOneByteLessDoesNot) {
    {
        TempDir dir;
        writeFile(dir / "quilmo.log", "");
        // Growing the file by resizing gives it the wanted size without writing that many bytes.
        fs::resize_file(dir / "quilmo.log", kLimit);
        log::LogFileSink sink(dir.path(), kLimit, [] { return wallClock(2026, 3, 5, 14, 7, 9); });
        // The rotation has already happened in the constructor, before any line arrives. The full
        // file moved aside whole and an empty one took its place.
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"quilmo.log", "quilmo_2026-03-05_14-07-09.log"}));
        EXPECT_EQ(fs::file_size(dir / "quilmo_2026-03-05_14-07-09.log"), kLimit);
        EXPECT_EQ(fs::file_size(dir / "quilmo.log"), 0u);
        EXPECT_EQ(sink.sizeCount(), 0u);
    }
    {
        TempDir dir;
        writeFile(dir / "quilmo.log", "");
        fs::resize_file(dir / "quilmo.log", kLimit - 1);
        log::LogFileSink sink(dir.path(), kLimit, [] { return wallClock(2026, 3, 5, 14, 7, 10); });
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"quilmo.log"});
        EXPECT_EQ(sink.sizeCount(), kLimit - 1);
        // Any line would pass the limit now, so it goes into a fresh file.
        logTo(sink, log::Level::Info, "x");
        // One byte is left and the line needs 31, so the old file is rotated as it is and the line
        // is not split across the two.
        EXPECT_EQ(fs::file_size(dir / "quilmo_2026-03-05_14-07-10.log"), kLimit - 1);
        EXPECT_EQ(fs::file_size(dir / "quilmo.log"), kInfoOverhead + 1);
    }
}

TEST(LogFile, ALineThatEndsExactlyAtTheLimitStaysTheNextOneRotates) {
    TempDir dir;
    const std::string message(20, 'm');
    writeFile(dir / "quilmo.log", "");
    // Leaves room for exactly one line: 30 bytes around the message plus the 20 of the message.
    fs::resize_file(dir / "quilmo.log", kLimit - (kInfoOverhead + message.size()));
    log::LogFileSink sink(dir.path(), kLimit, steppingClock());
    logTo(sink, log::Level::Info, message);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"quilmo.log"});
    // Size plus line equals the limit, and that is still allowed. Rotation needs the sum to pass
    // the limit, which the next line does.
    EXPECT_EQ(fs::file_size(dir / "quilmo.log"), kLimit);
    logTo(sink, log::Level::Info, message);
    EXPECT_EQ(fs::file_size(dir / "quilmo_2026-03-05_14-00-00.log"), kLimit);
    EXPECT_EQ(fs::file_size(dir / "quilmo.log"), kInfoOverhead + message.size());
}

TEST(LogFile, ALineLongerThanTheLimitGoesWholeIntoAFreshFile) {
    TempDir dir;
    log::LogFileSink sink(dir.path(), kLimit, steppingClock());
    logTo(sink, log::Level::Info, "before");
    // Together with its 30 bytes of prefix and line feed this is 80 over the limit, so it would
    // not fit even an empty file. It is neither cut nor refused.
    const std::string huge(kLimit + 50, 'h');
    logTo(sink, log::Level::Info, huge);
    // The count is already above the limit, so even a short line rotates the huge one away.
    logTo(sink, log::Level::Info, "after");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"quilmo.log", "quilmo_2026-03-05_14-00-00.log",
                                                             "quilmo_2026-03-05_14-00-01.log"}));
    // The 36 bytes of the first line get a file of their own, because the huge line may not follow
    // them. The clock's first tick names this file, the second the huge one.
    EXPECT_EQ(fs::file_size(dir / "quilmo_2026-03-05_14-00-00.log"), kInfoOverhead + 6);
    EXPECT_EQ(fs::file_size(dir / "quilmo_2026-03-05_14-00-01.log"), kInfoOverhead + huge.size());
    EXPECT_EQ(fs::file_size(dir / "quilmo.log"), kInfoOverhead + 5);
}

TEST(LogFile, TwoRotationsInOneSecondKeepTheFirstUnderBak) {
    TempDir dir;
    // A line here takes 90 bytes against a limit of 100, so each line after the first rotates. The
    // clock stands still, so both rotations ask for the same name.
    log::LogFileSink sink(dir.path(), 100, [] { return wallClock(2026, 3, 5, 14, 7, 9); });
    const auto when = localTime(2026, 3, 5, 14, 7, 9);
    const std::string a(60, 'a'), b(60, 'b'), c(60, 'c');
    logTo(sink, log::Level::Info, a, when);
    logTo(sink, log::Level::Info, b, when);  // first rotation: a moves aside
    logTo(sink, log::Level::Info, c, when);  // second rotation within the same second
    // The file already holding the name is moved to .bak before the new one takes it. Without that
    // step the rename would overwrite it and line a would be gone.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"quilmo.log", "quilmo_2026-03-05_14-07-09.log",
                                                             "quilmo_2026-03-05_14-07-09.log.bak"}));
    EXPECT_EQ(readFile(dir / "quilmo_2026-03-05_14-07-09.log.bak"), "[2026-03-05 14:07:09] [INFO] " + a + "\n");
    EXPECT_EQ(readFile(dir / "quilmo_2026-03-05_14-07-09.log"), "[2026-03-05 14:07:09] [INFO] " + b + "\n");
    EXPECT_EQ(readFile(dir / "quilmo.log"), "[2026-03-05 14:07:09] [INFO] " + c + "\n");
}

TEST(LogFile, TheCountIsNotReReadWhenSomebodyTruncatesTheFile) {
    TempDir dir;
    log::LogFileSink sink(dir.path(), 200, steppingClock());
    logTo(sink, log::Level::Info, std::string(100, 'x'));
    // 130 bytes: 100 of message and 30 around it.
    const std::uint64_t count = sink.sizeCount();
    // The log clearing empties the open file behind the sink's back.
    fs::resize_file(dir / "quilmo.log", 0);
    logTo(sink, log::Level::Info, "small");
    // The count goes on to 165 although the file now holds only 35 bytes.
    EXPECT_EQ(sink.sizeCount(), count + kInfoOverhead + 5);
    EXPECT_EQ(fs::file_size(dir / "quilmo.log"), kInfoOverhead + 5);  // appended at the new end, no hole
    // The next rotation follows the count, not the (small) file.
    logTo(sink, log::Level::Info, std::string(60, 'y'));
    EXPECT_TRUE(fs::exists(dir / "quilmo_2026-03-05_14-00-00.log"));
}

TEST(LogFile, KeepsLoggingWhenTheFileIsDeletedWhileOpen) {
    TempDir dir;
    log::LogFileSink sink(dir.path(), 100, steppingClock());
    logTo(sink, log::Level::Info, std::string(60, 'a'));
    // POSIX lets an open file be removed; the sink keeps a handle to a file that no longer has a
    // name.
    fs::remove(dir / "quilmo.log");
    logTo(sink, log::Level::Info, std::string(60, 'b'));  // the rename fails: nothing to move
    logTo(sink, log::Level::Info, "c");
    // Only the last line is checked: a file with the live name has to exist again and take lines.
    // Where the line before it went is left open.
    EXPECT_NE(readFile(dir / "quilmo.log").find("] [INFO] c\n"), std::string::npos);
}

TEST(LogWebView, EveryAcceptedLineIsCopiedWithTheReversedLevelNumber) {
    std::mutex m;
    std::vector<Json> sent;
    // The callback refers to m and sent, so both are declared before the sink and the guard and
    // outlive them.
    auto web = std::make_shared<log::WebViewSink>([&](Json p) {
        std::lock_guard lock(m);
        sent.push_back(std::move(p));
    });
    FacadeGuard guard({web});
    log::info("quilmo_desktop_lib", "hello");
    log::error("quilmo_desktop_lib::logs", "bad\xff");
    log::debug("quilmo_desktop_lib", "not accepted at info");
    log::writeFromPage(log::Level::Warn, "from the page");
    // Three of the four lines arrive: no level is set here, and the debug line is held back by the
    // one the guard leaves in force.
    ASSERT_EQ(sent.size(), 3u);
    const std::regex stamp(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[INFO\] hello$)");
    EXPECT_TRUE(std::regex_match(sent[0]["message"].get<std::string>(), stamp)) << sent[0].dump();
    // The numbers sent to the page rise with severity, info 3, warn 4, error 5, while setMaxLevel
    // counts the other way, where a higher number lets in more detail.
    EXPECT_EQ(sent[0]["level"], 3);
    EXPECT_EQ(sent[1]["level"], 5);
    // Invalid text cannot cross as JSON; it arrives with the replacement character.
    EXPECT_NE(sent[1]["message"].get<std::string>().find("] [ERROR] bad\xEF\xBF\xBD"), std::string::npos);
    // Serialising text with a raw 0xFF byte would throw, so the replacement has to happen before
    // the object is handed to the callback.
    EXPECT_NO_THROW((void)sent[1].dump());
    EXPECT_EQ(sent[2]["level"], 4);
    // The order of the members is part of the check: message comes before level, which
    // alphabetical order would reverse.
    EXPECT_EQ(std::vector<std::string>({sent[0].begin().key(), std::next(sent[0].begin()).key()}),
              (std::vector<std::string>{"message", "level"}));
    // With no callback the sink stays installed and drops its copies without failing, so logging
    // can continue during shutdown.
    web->setEmit(nullptr);
    log::info("quilmo_desktop_lib", "after the windows are gone");
    EXPECT_EQ(sent.size(), 3u);
}

TEST(LogStress, ManyThreadsAcrossManyRotationsLoseAndSplitNothing) {
    TempDir dir;
    constexpr int kThreads = 8, kLines = 1500;
    // The small limit forces frequent rotations while eight threads compete. The stepping clock
    // gives each rotation a name of its own, so no file has to move to .bak.
    auto file = std::make_shared<log::LogFileSink>(dir.path(), 4096, steppingClock());
    {
        FacadeGuard guard({file});
        std::vector<std::thread> threads;
        threads.reserve(kThreads);
        // Each thread copies t, because the loop goes on changing it while the threads run.
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < kLines; ++i)
                    log::info("quilmo_desktop_lib", "t" + std::to_string(t) + " n" + std::to_string(i) + " " +
                                                        std::string(static_cast<std::size_t>(i % 97), 'x'));
            });
        // The threads are joined while the guard still holds the sink, and the files are read only
        // after both are done, so nothing is written during the count.
        for (auto& th : threads) th.join();
    }
    // Anchored at both ends, so a line cut by a rotation or mixed with another thread's line
    // cannot match.
    const std::regex line(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[INFO\] t(\d+) n(\d+) (x*)$)");
    std::set<std::pair<int, int>> seen;
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        ++files;
        // A .bak file would mean that two rotations had used one name.
        EXPECT_EQ(e.path().extension(), ".log") << e.path();
        // No single line comes near 4096 bytes, so the exception for oversized lines does not
        // apply and the limit holds for each file.
        EXPECT_LE(fs::file_size(e.path()), 4096u) << e.path();
        const std::string content = readFile(e.path());
        ASSERT_TRUE(content.empty() || content.back() == '\n') << e.path();
        std::size_t start = 0;
        while (start < content.size()) {
            // The check above guarantees a final line feed, so the search finds an end for each
            // line.
            const std::size_t end = content.find('\n', start);
            const std::string l = content.substr(start, end - start);
            std::smatch m;
            ASSERT_TRUE(std::regex_match(l, m, line)) << "broken line in " << e.path() << ": " << l;
            const int t = std::stoi(m[1]), i = std::stoi(m[2]);
            EXPECT_EQ(m[3].length(), i % 97);
            // A pair of thread and line number may appear once across all files. Together with the
            // total of 12000 below, this rules out both lost and repeated lines.
            EXPECT_TRUE(seen.insert({t, i}).second) << "duplicate " << l;
            start = end + 1;
        }
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
    // The lines average about 85 bytes, roughly 1 MB in all, which needs at least 250 files of
    // 4096 bytes. The bound of 100 only proves that rotation really took place often.
    EXPECT_GT(files, 100u);
}

namespace {

// The disk under the log file, as a test wants it: it takes lines, or refuses writes (and openings) with a
// fault, and can take part of a line before it refuses.
struct FakeDisk {
    // Holds everything written, across closing and opening: a rotation does not empty it, so lines
    // from before and after stand in one text.
    std::string text;
    FileFault fault = FileFault::None;
    bool refuseOpen = false;
    // A budget in bytes that matters only while a fault is set. It is used up by refused writes,
    // so once spent, later ones leave nothing behind.
    std::size_t takesBeforeRefusing = 0;
};

class FakeFile final : public AppendTarget {
public:
    // The sink owns this object, so the test keeps its own share of the disk to change the fault
    // and read the text while the sink is running.
    explicit FakeFile(std::shared_ptr<FakeDisk> disk) : disk_(std::move(disk)) {}
    bool open(const fs::path&, std::uint64_t& size, std::string& cause) override {
        if (disk_->refuseOpen) return refuse(cause);
        open_ = true;
        // Reports the text already there, as a real append would, and the sink's count starts from
        // it. The path plays no part.
        size = disk_->text.size();
        return true;
    }
    bool write(const char* data, std::size_t n, std::size_t& written, std::string& cause) override {
        written = 0;
        if (disk_->fault == FileFault::None) {
            disk_->text.append(data, n);
            written = n;
            return true;
        }
        // Part of the data may land even though the call fails. The sink needs this number to know
        // that the file now ends in the middle of a line.
        written = std::min(n, disk_->takesBeforeRefusing);
        disk_->text.append(data, written);
        disk_->takesBeforeRefusing -= written;
        return refuse(cause);
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    FileFault lastFault() const override { return last_; }

private:
    bool refuse(std::string& cause) {
        // Keeps the latest refusal; a write that succeeds afterwards does not clear it.
        last_ = disk_->fault;
        cause = disk_->fault == FileFault::NoSpace ? "No space left on device" : "Permission denied";
        return false;
    }
    std::shared_ptr<FakeDisk> disk_;
    bool open_ = false;
    FileFault last_ = FileFault::None;
};

}  // namespace

TEST(LogFileTrouble, ALostLineIsRememberedWithItsCauseAndTheFileSaysSoWhenItTakesLinesAgain) {
    TempDir dir;
    auto disk = std::make_shared<FakeDisk>();
    const auto at = [](int s) { return wallClock(2026, 3, 5, 14, 7, s); };
    auto second = std::make_shared<int>(0);
    // The clock moves one second per reading, so the times in the messages also show when it is
    // read: 14:07:00 at the first loss and 14:07:01 at the recovery. The second lost line does not
    // read it.
    log::LogFileSink sink(
        dir.path(), kLimit, [second, at] { return at((*second)++); }, std::make_unique<FakeFile>(disk));
    const auto when = localTime(2026, 3, 5, 14, 7, 9);
    logTo(sink, log::Level::Info, "before", when);
    EXPECT_FALSE(sink.trouble());

    // The disk fills up in the middle of a line: that line and the next are lost, and nothing is thrown.
    disk->fault = FileFault::NoSpace;
    // Exactly the ten characters "[2026-03-0" get through before the refusal.
    disk->takesBeforeRefusing = 10;
    logTo(sink, log::Level::Info, "cut short", when);
    logTo(sink, log::Level::Info, "lost", when);
    auto trouble = sink.trouble();
    ASSERT_TRUE(trouble);
    EXPECT_EQ(trouble->fault, FileFault::NoSpace);
    EXPECT_EQ(trouble->cause, "No space left on device");
    // The line cut short counts as lost together with the one that left nothing.
    EXPECT_EQ(trouble->linesLost, 2u);
    EXPECT_FALSE(trouble->resumed);
    // The text for the user gives the day and translates the fault, while the system's own wording
    // stays in cause.
    EXPECT_EQ(log::troubleText(*trouble),
              "o arquivo de log n\u00e3o est\u00e1 sendo gravado desde 05/03 14:07:00 (sem espa\u00e7o em disco); "
              "2 linhas perdidas at\u00e9 agora");

    // Space is freed: the next line comes after one that says what was lost, each on a line of its own.
    disk->fault = FileFault::None;
    logTo(sink, log::Level::Info, "after", when);
    // The torn piece is closed with a line feed first, or the notice would be glued to it. The
    // notice carries the time of the line that got through, 14:07:09, while the time since which
    // lines were lost comes from the clock.
    EXPECT_EQ(disk->text,
              "[2026-03-05 14:07:09] [INFO] before\n"
              "[2026-03-0\n"
              "[2026-03-05 14:07:09] [WARN] Log file written again: 2 line(s) lost since 14:07:00 (No space left on "
              "device)\n"
              "[2026-03-05 14:07:09] [INFO] after\n");
    // The count includes the ten torn bytes, the added line feed and the notice; otherwise a later
    // rotation would come too late.
    EXPECT_EQ(sink.sizeCount(), disk->text.size());
    trouble = sink.trouble();
    ASSERT_TRUE(trouble);
    // The trouble is kept after recovery and only marked as resumed, so the gap can still be
    // reported with its start, end and number of lines.
    EXPECT_TRUE(trouble->resumed);
    EXPECT_EQ(log::troubleText(*trouble),
              "o arquivo de log ficou sem gravar de 05/03 14:07:00 a 05/03 14:07:01 (sem espa\u00e7o em disco); "
              "faltam 2 linhas");
    logTo(sink, log::Level::Info, "later", when);
    // Searching from "after" onwards shows that the notice is written once per gap and not before
    // each later line.
    EXPECT_EQ(disk->text.find("written again", disk->text.find("after")), std::string::npos);
}

TEST(LogFileTrouble, AFileThatCannotBeOpenedLosesItsLinesUntilItCan) {
    TempDir dir;
    auto disk = std::make_shared<FakeDisk>();
    auto raw = std::make_unique<FakeFile>(disk);
    log::LogFileSink sink(
        dir.path(), 200, [] { return wallClock(2026, 3, 5, 14, 7, 9); }, std::move(raw));
    const std::string big(150, 'x');
    // Takes 180 of the 200 bytes, so the next line of the same length has to rotate.
    logTo(sink, log::Level::Info, big);
    // A rotation closes the file; opening the fresh one is refused, and so is every line after it.
    disk->fault = FileFault::NoPermission;
    // Both settings are needed: refuseOpen makes the opening fail, and fault supplies the kind and
    // the words that go with it.
    disk->refuseOpen = true;
    logTo(sink, log::Level::Info, big);
    logTo(sink, log::Level::Info, "one more");
    auto trouble = sink.trouble();
    ASSERT_TRUE(trouble);
    EXPECT_EQ(trouble->fault, FileFault::NoPermission);
    // The line that set off the rotation is lost as well, since it had no file to go to, and one
    // more follows it.
    EXPECT_EQ(trouble->linesLost, 2u);
    // A known fault has fixed words and leaves the system's text out; only the kind Other passes
    // that text on.
    EXPECT_EQ(log::faultWords(trouble->fault, trouble->cause), "sem permiss\u00e3o");
    EXPECT_EQ(log::faultWords(FileFault::Other, "Input/output error"), "erro: Input/output error");

    disk->fault = FileFault::None;
    disk->refuseOpen = false;
    // The file is still closed from the failed rotation, so this line also proves that opening is
    // tried again when a line arrives, without a restart.
    logTo(sink, log::Level::Info, "back");
    EXPECT_NE(disk->text.find("Log file written again: 2 line(s) lost since 14:07:09 (Permission denied)\n"),
              std::string::npos);
    EXPECT_NE(disk->text.find("] [INFO] back\n"), std::string::npos);
}
