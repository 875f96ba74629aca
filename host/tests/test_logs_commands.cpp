#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "command_error.h"
#include "log_commands.h"
#include "log_platform.h"
#include "logs_test_support.h"
#include "save_dialog_paths.h"

using namespace qlm;
using namespace qlm::testing;
namespace fs = std::filesystem;

namespace {

LogCommandEnv envFor(const fs::path& logDir, std::vector<std::string> granted = {}) {
    LogCommandEnv env;
    env.resolveDir = [logDir] { return logDir; };
    env.savePathGranted = [granted](const std::string& p) {
        return std::find(granted.begin(), granted.end(), p) != granted.end();
    };
    env.version = "3.43.2";
    return env;
}

std::string errorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const CommandError& e) {
        return e.what();
    }
    return "(no error)";
}

// The folder of the tray's log actions: current and rotated files, a displaced one, other kinds of files and
// a sub-folder.
void fillFixture(const fs::path& dir) {
    fs::create_directories(dir / "sub");
    writeFile(dir / "quilmo.log", "current line\n");
    writeFile(dir / "quilmo_2026-03-05_14-07-09.log", std::string(5000, 'r') + "\n");
    writeFile(dir / "quilmo_2026-03-05_14-07-10.log", "second rotated\n");
    writeFile(dir / "quilmo_2026-03-05_14-07-09.log.bak", "displaced\n");
    writeFile(dir / "notes.txt", "notes\n");
    writeFile(dir / "Trace.LOG", "trace\n");
    writeFile(dir / "sub/inner.log", "inside\n");
}

std::map<std::string, std::uint64_t> sizes(const fs::path& dir) {
    std::map<std::string, std::uint64_t> out;
    for (const auto& e : fs::directory_iterator(dir))
        out[e.path().filename().string()] = e.is_regular_file() ? fs::file_size(e.path()) : 0;
    return out;
}

struct ZipEntry {
    std::string name;
    std::uint16_t method;
    std::string data;
    std::string raw;  // the compressed bytes
    std::uint8_t opsys;
    std::uint32_t attributes;
};

std::vector<ZipEntry> readZip(const fs::path& path) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) {
        ADD_FAILURE() << "not a readable ZIP: " << path << " (libzip error " << err << ")";
        return {};
    }
    std::vector<ZipEntry> out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        ZipEntry e{st.name, st.comp_method, {}, {}, 0, 0};
        const auto readAll = [&](zip_flags_t flags, std::uint64_t size) {
            std::string buf(size, '\0');
            zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), flags);
            const zip_int64_t n = size ? zip_fread(f, buf.data(), size) : 0;
            zip_fclose(f);
            EXPECT_EQ(n, static_cast<zip_int64_t>(size));
            return buf;
        };
        e.data = readAll(0, st.size);
        e.raw = readAll(ZIP_FL_COMPRESSED, st.comp_size);
        zip_file_get_external_attributes(za, static_cast<zip_uint64_t>(i), 0, &e.opsys, &e.attributes);
        out.push_back(e);
    }
    zip_close(za);
    return out;
}

// Date and time fields of every local and central header, read straight from the bytes.
std::vector<std::pair<std::uint16_t, std::uint16_t>> dosStamps(const std::string& bytes, std::uint32_t signature,
                                                               std::size_t timeOffset) {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                          static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    const std::string sig{static_cast<char>(signature & 0xff), static_cast<char>((signature >> 8) & 0xff),
                          static_cast<char>((signature >> 16) & 0xff), static_cast<char>(signature >> 24)};
    for (auto at = bytes.find(sig); at != std::string::npos; at = bytes.find(sig, at + 4))
        out.push_back({u16(at + timeOffset + 2), u16(at + timeOffset)});
    return out;
}

std::string rawDeflate6(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

TEST(LogDir, SitsUnderTheIdentifierInThePerUserDataFolder) {
    EXPECT_EQ(logDirUnder("/home/ana/.local/share"), fs::path("/home/ana/.local/share/com.quilmo.desktop/logs"));
    EXPECT_THROW(logDirUnder(""), std::runtime_error);
    EXPECT_THROW(logDirUnder("relative/share"), std::runtime_error);

    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string saved = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", "/tmp/qlm-xdg-data", 1);
    EXPECT_EQ(logDirUnder(userDataDir()), fs::path("/tmp/qlm-xdg-data/com.quilmo.desktop/logs"));
    if (oldData)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(LogFileRule, ExtensionDecidesLogFilePlainNameDecidesTruncation) {
    TempDir dir;
    const std::vector<std::tuple<std::string, bool, bool>> cases = {
        // name, log file, plain log name
        {"quilmo.log", true, true},
        {"quilmo_2026-03-05_14-07-09.log", true, true},
        {"quilmo_2026-03-05_14-07-09.log.bak", false, false},
        {"notes.txt", true, false},
        {"crash.json", true, false},
        {"OLD.LOG", true, false},
        {"Trace.LOG", true, false},
        {"a.b.log", true, false},
        {"x.JsOn", true, false},
        {".log", false, true},  // plain by the name rule, but no log file at all
        {"README", false, false},
        {"a.", false, false},
        {"data.bin", false, false},
        {"..log", true, false},
    };
    for (const auto& [name, log, plain] : cases) {
        writeFile(dir / name, "x");
        EXPECT_EQ(isLogFile(fs::directory_entry(dir / name)), log) << name;
        EXPECT_EQ(isPlainLogName(name), plain) << name;
    }
    fs::create_directory(dir / "folder.log");
    EXPECT_FALSE(isLogFile(fs::directory_entry(dir / "folder.log")));
    fs::create_symlink(dir / "notes.txt", dir / "link.log");
    EXPECT_TRUE(isLogFile(fs::directory_entry(dir / "link.log")));
    fs::create_symlink(dir / "gone", dir / "broken.log");
    EXPECT_FALSE(isLogFile(fs::directory_entry(dir / "broken.log")));
    writeFile(dir / "bad\xff.log", "x");
    EXPECT_TRUE(isLogFile(fs::directory_entry(dir / "bad\xff.log")));  // the extension is text
    writeFile(dir / "x.lo\xff", "x");
    EXPECT_FALSE(isLogFile(fs::directory_entry(dir / "x.lo\xff")));
}

TEST(SetLogLevel, AcceptsAnyCaseRefusesOtherTextAndLogsRaisedLevels) {
    auto capture = std::make_shared<CaptureSink>();
    FacadeGuard guard({capture});
    LogLevelState state;
    setLogLevel(state, "DEBUG");
    EXPECT_EQ(state.index.load(), 4);
    EXPECT_EQ(log::maxLevel(), 4);
    EXPECT_EQ(logLevelName(state.index.load()), "debug");
    auto recs = capture->records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].level, log::Level::Info);
    EXPECT_EQ(recs[0].target, "quilmo_desktop_lib::logs");
    EXPECT_EQ(recs[0].message, "Log level changed to DEBUG");

    EXPECT_EQ(errorOf([&] { setLogLevel(state, " info"); }), "Unknown log level:  info");
    EXPECT_EQ(errorOf([&] { setLogLevel(state, "verbose"); }), "Unknown log level: verbose");
    EXPECT_EQ(errorOf([&] { setLogLevel(state, "\u0130nfo"); }), "Unknown log level: \u0130nfo");
    EXPECT_EQ(state.index.load(), 4);
    EXPECT_EQ(log::maxLevel(), 4);
    EXPECT_EQ(capture->records().size(), 1u);

    const std::vector<std::tuple<std::string, int, const char*>> changes = {{"Trace", 5, "Log level changed to TRACE"},
                                                                            {"info", 3, "Log level changed to INFO"},
                                                                            {"warn", 2, nullptr},
                                                                            {"ERROR", 1, nullptr},
                                                                            {"off", 0, nullptr}};
    for (const auto& [word, index, line] : changes) {
        const std::size_t before = capture->records().size();
        setLogLevel(state, word);
        EXPECT_EQ(state.index.load(), index) << word;
        EXPECT_EQ(log::maxLevel(), index) << word;
        recs = capture->records();
        if (line) {
            ASSERT_EQ(recs.size(), before + 1) << word;
            EXPECT_EQ(recs.back().message, line);
        } else {
            EXPECT_EQ(recs.size(), before) << word;
        }
    }
}

TEST(ClearLogs, EmptiesPlainLogsDeletesOtherLogFilesLeavesTheRest) {
    TempDir dir;
    fillFixture(dir.path());
    auto capture = std::make_shared<CaptureSink>();
    FacadeGuard guard({capture});
    EXPECT_EQ(clearLogs(envFor(dir.path())), 5u);
    const std::map<std::string, std::uint64_t> want = {
        {"quilmo.log", 0},
        {"quilmo_2026-03-05_14-07-09.log", 0},
        {"quilmo_2026-03-05_14-07-10.log", 0},
        {"quilmo_2026-03-05_14-07-09.log.bak", 10},
        {"sub", 0},
    };
    EXPECT_EQ(sizes(dir.path()), want);
    EXPECT_EQ(readFile(dir / "sub/inner.log"), "inside\n");
    ASSERT_FALSE(capture->records().empty());
    EXPECT_EQ(capture->records().back().message, "Logs cleared by user (cleared 5 file(s))");
}

TEST(ClearLogs, TheOpenLogFileIsEmptiedAndKeepsTakingLines) {
    TempDir dir;
    auto file = std::make_shared<log::LogFileSink>(dir.path());
    FacadeGuard guard({file});
    log::info("quilmo_desktop_lib", std::string(500, 'Z'));
    EXPECT_EQ(clearLogs(envFor(dir.path())), 1u);
    const std::string after = readFile(dir / "quilmo.log");
    EXPECT_EQ(after.find('Z'), std::string::npos);
    EXPECT_NE(after.find("] [INFO] Logs cleared by user (cleared 1 file(s))\n"), std::string::npos);
    EXPECT_EQ(after.front(), '[');
}

TEST(ClearLogs, NoFolderIsNoFailureAndUnresolvableFolderIs) {
    TempDir dir;
    EXPECT_EQ(clearLogs(envFor(dir / "missing")), 0u);
    EXPECT_FALSE(fs::exists(dir / "missing"));
    LogCommandEnv env = envFor(dir.path());
    env.resolveDir = []() -> fs::path { throw std::runtime_error("no home"); };
    EXPECT_EQ(errorOf([&] { clearLogs(env); }), "Failed to resolve log dir: no home");
    EXPECT_EQ(errorOf([&] { exportLogsZip(env, "/tmp/x.zip"); }).rfind("Failed to create zip file: ", 0), 0u);
    env.savePathGranted = [](const std::string&) { return true; };
    EXPECT_EQ(errorOf([&] { exportLogsZip(env, "/tmp/x.zip"); }), "Failed to resolve log dir: no home");
    EXPECT_EQ(errorOf([&] { openLogsFolder(env); }), "Failed to resolve log dir: no home");
    EXPECT_EQ(errorOf([&] { diagnosticSnippet(env, {}); }), "Failed to resolve log dir: no home");
}

TEST(ClearLogs, AFileThatCouldNotBeDeletedIsNotCounted) {
    TempDir dir;
    const fs::path logs = dir / "logs";
    fs::create_directories(logs);
    writeFile(logs / "quilmo.log", "current\n");
    writeFile(logs / "notes.txt", "kept\n");
    fs::permissions(logs / "quilmo.log", fs::perms::all);
    // Nobody may delete entries of this folder, but the current file may still be emptied.
    fs::permissions(logs, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string result = runUnprivileged([&] { return std::to_string(clearLogs(envFor(logs))); });
    EXPECT_EQ(result, "1");
    EXPECT_EQ(readFile(logs / "notes.txt"), "kept\n");
    EXPECT_EQ(fs::file_size(logs / "quilmo.log"), 0u);
}

TEST(ExportLogsZip, PacksEveryLogFileWithTheFixedEntryOptions) {
    TempDir dir;
    fillFixture(dir / "logs");
    const std::string target = (dir / "out.zip").string();
    writeFile(target, "an older file at the chosen path");
    EXPECT_EQ(exportLogsZip(envFor(dir / "logs", {target}), target), target);

    const std::vector<ZipEntry> entries = readZip(target);
    std::map<std::string, ZipEntry> byName;
    for (const auto& e : entries) byName[e.name] = e;
    ASSERT_EQ(byName.size(), 5u);
    for (const char* name :
         {"quilmo.log", "quilmo_2026-03-05_14-07-09.log", "quilmo_2026-03-05_14-07-10.log", "notes.txt", "Trace.LOG"}) {
        ASSERT_TRUE(byName.count(name)) << name;
        const ZipEntry& e = byName[name];
        EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << name;
        EXPECT_EQ(e.data, readFile(dir / "logs" / name)) << name;
        EXPECT_EQ(e.raw, rawDeflate6(e.data)) << name << ": not deflate level 6";
        EXPECT_EQ(e.opsys, ZIP_OPSYS_UNIX) << name;
        EXPECT_EQ(e.attributes >> 16, 0100644u) << name;
    }
    const std::string bytes = readFile(target);
    // Every local (time at offset 10) and central (offset 12) header is dated 1980-01-01 00:00:00.
    for (const auto& [sig, at] : {std::pair<std::uint32_t, std::size_t>{0x04034b50, 10}, {0x02014b50, 12}}) {
        const auto stamps = dosStamps(bytes, sig, at);
        EXPECT_EQ(stamps.size(), 5u);
        for (const auto& [date, time] : stamps) {
            EXPECT_EQ(date, 0x0021);
            EXPECT_EQ(time, 0x0000);
        }
    }
    EXPECT_EQ(dosStamps(bytes, 0x06064b50, 0).size(), 0u) << "no ZIP64 end record";
}

TEST(ExportLogsZip, RefusesAPathNoSaveDialogReturned) {
    TempDir dir;
    fillFixture(dir / "logs");
    const fs::path victim = dir / "important.txt";
    writeFile(victim, "do not touch");
    EXPECT_EQ(errorOf([&] { exportLogsZip(envFor(dir / "logs", {"/somewhere/else.zip"}), victim.string()); }),
              "Failed to create zip file: the path was not chosen in a save dialog");
    EXPECT_EQ(readFile(victim), "do not touch");

    // The host's own record of the dialog's answers: only the exact, normal text counts.
    saveDialogPaths().push_back((dir / "chosen.zip").string());
    EXPECT_TRUE(saveDialogReturned((dir / "chosen.zip").string()));
    EXPECT_FALSE(saveDialogReturned((dir / "x/../chosen.zip").string()));
    EXPECT_FALSE(saveDialogReturned((dir / "other.zip").string()));
    EXPECT_FALSE(saveDialogReturned("chosen.zip"));
    saveDialogPaths().pop_back();
}

TEST(ExportLogsZip, FailuresBeforeAnyEntry) {
    TempDir dir;
    const std::string target = (dir / "out.zip").string();
    EXPECT_EQ(errorOf([&] { exportLogsZip(envFor(dir / "missing", {target}), target); }),
              "Log directory does not exist yet");
    EXPECT_FALSE(fs::exists(target));

    fs::create_directories(dir / "logs");
    writeFile(dir / "logs/quilmo_2026-03-05_14-07-09.log.bak", "only a displaced file");
    EXPECT_EQ(errorOf([&] { exportLogsZip(envFor(dir / "logs", {target}), target); }), "No log files to export");
    EXPECT_FALSE(fs::exists(target));

    const std::string nowhere = (dir / "no/such/folder/out.zip").string();
    EXPECT_EQ(errorOf([&] { exportLogsZip(envFor(dir / "logs", {nowhere}), nowhere); }),
              "Failed to create zip file: No such file or directory");
}

TEST(ExportLogsZip, AFailureLeavesNoPartialArchive) {
    TempDir dir;
    const fs::path logs = dir / "logs";
    fs::create_directories(logs);
    writeFile(logs / "quilmo.log", "readable\n");
    writeFile(logs / "secret.log", "nobody may read this\n");
    fs::permissions(logs / "quilmo.log", fs::perms::all);
    fs::permissions(logs / "secret.log", fs::perms::none);
    fs::permissions(dir.path(), fs::perms::all);
    const std::string target = (dir / "out.zip").string();
    writeFile(target, "an earlier archive");
    fs::permissions(target, fs::perms::all);
    const std::string result = runUnprivileged([&] {
        try {
            return exportLogsZip(envFor(logs, {target}), target);
        } catch (const CommandError& e) {
            return std::string(e.what());
        }
    });
    EXPECT_EQ(result, "Failed to read secret.log: Permission denied");
    // Nothing half-written where the user looks, and an earlier archive at the path is kept whole.
    EXPECT_EQ(readFile(target), "an earlier archive");
    EXPECT_EQ(sizes(dir.path()).size(), 2u) << "only the log folder and the earlier archive";
}

TEST(OpenLogsFolder, CreatesTheMissingFolderThenOpensIt) {
    TempDir dir;
    LogCommandEnv env = envFor(dir / "a/logs");
    std::vector<fs::path> opened;
    env.openFolder = [&](const fs::path& p) { opened.push_back(p); };
    openLogsFolder(env);
    EXPECT_TRUE(fs::is_directory(dir / "a/logs"));
    EXPECT_EQ(opened, std::vector<fs::path>{dir / "a/logs"});

    env.openFolder = [](const fs::path&) { throw std::runtime_error("no file manager"); };
    EXPECT_EQ(errorOf([&] { openLogsFolder(env); }), "Failed to open log folder: no file manager");

    writeFile(dir / "file", "x");
    env = envFor(dir / "file/logs");
    env.openFolder = [&](const fs::path& p) { opened.push_back(p); };
    EXPECT_EQ(errorOf([&] { openLogsFolder(env); }).rfind("Failed to create log dir: ", 0), 0u);
    EXPECT_EQ(opened.size(), 1u);
}

TEST(LogPluginOp, PageLinesKeepTheirLevelAndPassOnlyTheSink) {
    auto capture = std::make_shared<CaptureSink>();
    FacadeGuard guard({capture});
    log::setMaxLevel(0);
    logFromPage(Json{{"level", 3}, {"message", "app_boot"}, {"file", "ignored"}});
    logFromPage(Json{{"level", 5}, {"message", "http_error {\"status\":500}"}});
    logFromPage(Json{{"level", 2}, {"message", "below the threshold at off"}});
    auto recs = capture->records();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].level, log::Level::Info);
    EXPECT_EQ(recs[0].message, "app_boot");
    EXPECT_EQ(recs[1].level, log::Level::Error);
    for (const Json& bad :
         {Json{{"message", "x"}}, Json{{"level", 0}, {"message", "x"}}, Json{{"level", 6}, {"message", "x"}},
          Json{{"level", "3"}, {"message", "x"}}, Json{{"level", 3.5}, {"message", "x"}}, Json{{"level", 3}}})
        EXPECT_THROW(logFromPage(bad), CommandError) << bad.dump();
}

TEST(LogCommandTable, ArgumentsAreCheckedBeforeTheCommandRuns) {
    TempDir dir;
    int resolved = 0;
    LogCommandEnv env = envFor(dir.path());
    env.resolveDir = [&] {
        ++resolved;
        return dir.path();
    };
    CommandTable table([](std::function<void()> task) { task(); });
    registerLogCommands(table, env);
    LogLevelState state;
    const auto call = [&](const std::string& name, const Json& args) {
        CommandOutcome out = CommandOutcome::failure("not answered");
        CommandContext ctx;
        ctx.states.logLevel = &state;
        table.invoke(name, args, ctx, [&](CommandOutcome o) { out = std::move(o); });
        return out;
    };
    for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
             {"export_logs_zip", Json::object()},
             {"export_logs_zip", Json{{"targetPath", 1}}},
             {"get_diagnostic_snippet", Json::object()},
             {"get_diagnostic_snippet", Json{{"ctx", Json{{"identity_id", 1.5}}}}},
             {"get_diagnostic_snippet", Json{{"ctx", Json{{"identity_id", "7"}}}}},
             {"get_diagnostic_snippet", Json{{"ctx", Json::array({nullptr, nullptr, nullptr, nullptr})}}},
             {"set_log_level", Json::object()}}) {
        const CommandOutcome out = call(name, args);
        EXPECT_FALSE(out.ok) << name << " " << args.dump();
    }
    EXPECT_EQ(resolved, 0);
    EXPECT_EQ(state.index.load(), 3);

    auto capture = std::make_shared<CaptureSink>();
    FacadeGuard guard({capture});
    const CommandOutcome set = call("set_log_level", Json{{"level", "warn"}});
    EXPECT_TRUE(set.ok);
    EXPECT_TRUE(set.value.is_null());
    EXPECT_EQ(state.index.load(), 2);
    const CommandOutcome cleared = call("clear_logs", Json::object());
    EXPECT_TRUE(cleared.ok);
    EXPECT_EQ(cleared.value, 0);
    const CommandOutcome snippet = call("get_diagnostic_snippet", Json{{"ctx", Json::object()}});
    ASSERT_TRUE(snippet.ok) << snippet.error;
    EXPECT_EQ(snippet.value.get<std::string>().rfind("--- Quilmo Desktop \u2014 Diagn\u00f3stico ---\n", 0), 0u);
}

TEST(LogFileTrouble, TheExportAndTheDiagnosticsTellOfLinesTheLogFileDidNotTake) {
    TempDir dir;
    fillFixture(dir / "logs");
    const std::string target = (dir / "out.zip").string();
    LogCommandEnv env = envFor(dir / "logs", {target});
    log::LogFileTrouble trouble;
    trouble.fault = FileFault::NoSpace;
    trouble.cause = "No space left on device";
    trouble.linesLost = 1;
    trouble.since = wallClock(2026, 3, 5, 14, 7, 9);
    env.logTrouble = [&] { return std::optional<log::LogFileTrouble>(trouble); };

    // The archive is written all the same, and the answer says what it lacks.
    const std::string said = errorOf([&] { exportLogsZip(env, target); });
    EXPECT_EQ(said, std::string(kIncompleteExport) +
                        "o arquivo de log n\u00e3o est\u00e1 sendo gravado desde 05/03 14:07:09 (sem espa\u00e7o em "
                        "disco); 1 linha perdida at\u00e9 agora (" +
                        target + ")");
    EXPECT_EQ(readZip(target).size(), 5u);
    EXPECT_NE(diagnosticSnippet(env, DiagnosticContext{})
                  .find("\nFalha no log: o arquivo de log n\u00e3o est\u00e1 "
                        "sendo gravado desde 05/03 14:07:09 (sem espa\u00e7o "
                        "em disco)"),
              std::string::npos);

    env.logTrouble = [] { return std::optional<log::LogFileTrouble>(); };
    EXPECT_EQ(exportLogsZip(env, target), target);
    EXPECT_EQ(diagnosticSnippet(env, DiagnosticContext{}).find("Falha no log"), std::string::npos);
}
