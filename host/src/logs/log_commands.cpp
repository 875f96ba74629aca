/*
 * Carries out the log commands: setting the level, clearing, exporting, opening the folder and
 * building the diagnostics text, plus taking log lines from a page. registerLogCommands puts thin
 * wrappers in the command table that read the arguments and call the functions above it, sharing
 * one LogCommandEnv whose callbacks reach the rest of the host. Functions that need the directory
 * start with resolveLogDir, and both clearing and exporting choose their files with isLogFile.
 * Failures found here are thrown as CommandError with the text for the caller.
 */
#include "log_commands.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "command_error.h"
#include "log.h"
#include "log_sinks.h"
#include "save_file.h"
#include "zip_writer.h"

namespace qlm {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "quilmo_desktop_lib::logs";

// An errno of zero means the system gave no reason, hence the general wording. Callers must reset
// errno before the operation they ask about.
std::string lastSystemError() {
    return errno ? std::strerror(errno) : std::string("input/output error");
}

// Reads a whole file; false with the cause when it cannot be opened or read.
bool readWhole(const fs::path& path, std::string& data, std::string& cause) {
    // A stream need not set errno when it fails, so an old value left here could be reported as
    // the cause.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        cause = lastSystemError();
        return false;
    }
    data.clear();
    char buffer[1 << 16];
    // The last block is usually short: read() then fails, but gcount() still counts its bytes. A
    // file of 70,000 bytes comes as 65,536 and then 4,464, and the next read gets 0 and ends the
    // loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        data.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Reaching the end sets the fail and eof bits as well, so only bad() tells a read error from a
    // normal finish.
    if (in.bad()) {
        cause = lastSystemError();
        return false;
    }
    return true;
}

// A status error, such as a parent directory that may not be searched, also counts as missing:
// clearLogs then answers 0 and exportLogsZip refuses.
bool directoryMissing(const fs::path& dir) {
    std::error_code ec;
    const fs::file_status st = fs::status(dir, ec);
    return ec || !fs::exists(st);
}

}  // namespace

bool isLogFile(const fs::directory_entry& entry) {
    std::error_code ec;
    // status() follows symbolic links, so a link to a regular file qualifies and a link to a
    // directory does not.
    const fs::file_status st = fs::status(entry.path(), ec);
    if (ec || !fs::is_regular_file(st)) return false;
    // Only the extension has to be text; the rest of the name may hold anything the OS allows.
    const auto& name = entry.path().filename().native();
    const auto dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension, so ".log" is refused while "app.log"
    // goes on.
    if (dot == name.npos || dot == 0) return false;
    const std::optional<std::string> text = pathText(fs::path(name.substr(dot + 1)));
    if (!text) return false;
    std::string ext = *text;
    // ASCII lower-casing gives the same answer as full Unicode lower-casing here: no other character
    // lower-cases into the letters of "log", "txt" or "json".
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == "log" || ext == "txt" || ext == "json";
}

// True for a name whose only dot is the one in ".log": "app.log" passes, "app.1.log" does not. The
// match is case-sensitive, so clearLogs removes "app.LOG" instead of emptying it.
bool isPlainLogName(std::string_view name) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".log") return false;
    return name.substr(0, name.size() - 4).find('.') == std::string_view::npos;
}

void setLogLevel(LogLevelState& state, const std::string& level) {
    // The position of each word is its level index, and from 1 to 5 it equals the value in
    // log::Level, which the casts below rely on.
    static const char* const words[] = {"off", "error", "warn", "info", "debug", "trace"};
    // As above, ASCII lower-casing matches what full Unicode lower-casing would accept.
    std::string lower = level;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    int index = -1;
    for (int i = 0; i < 6; ++i)
        if (lower == words[i]) index = i;
    // Thrown before anything is stored, so an unknown word leaves both the state and the facade at
    // the old level.
    if (index < 0) throw CommandError("Unknown log level: " + level);
    state.index.exchange(static_cast<std::uint8_t>(index));
    log::setMaxLevel(static_cast<std::uint8_t>(index));
    // Below info the facade would drop this line anyway, and index 0 has no matching Level to
    // name.
    if (index >= 3)
        log::info(kTarget, "Log level changed to " + std::string(log::levelName(static_cast<log::Level>(index))));
}

fs::path resolveLogDir(const LogCommandEnv& env) {
    try {
        // Thrown inside the try so that a missing resolver gets the same prefix as one that fails.
        if (!env.resolveDir) throw std::runtime_error("no resolver for the log directory");
        return env.resolveDir();
    } catch (const std::exception& e) {
        throw CommandError(std::string("Failed to resolve log dir: ") + e.what());
    }
}

std::uint32_t clearLogs(const LogCommandEnv& env) {
    const fs::path dir = resolveLogDir(env);
    if (directoryMissing(dir)) return 0;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) throw CommandError("Failed to read log dir: " + ec.message());
    std::uint32_t count = 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::directory_entry& entry = *it;
        if (!isLogFile(entry)) continue;
        // A name that cannot be turned into text becomes empty, fails isPlainLogName and is
        // therefore removed, not emptied.
        const std::string name = pathText(entry.path().filename()).value_or("");
        if (isPlainLogName(name)) {
            // Emptied in place: the host keeps appending to the current file.
            std::error_code tec;
            fs::resize_file(entry.path(), 0, tec);
            // A failed truncation stops the command, and files handled before it stay cleared. A
            // failed removal below only goes uncounted.
            if (tec) throw CommandError("Failed to truncate " + name + ": " + tec.message());
            ++count;
        } else {
            // Only a file that is really gone counts as cleared.
            std::error_code rec;
            if (fs::remove(entry.path(), rec)) ++count;
        }
    }
    // Logged after the loop, since a line written earlier could be wiped along with the file it
    // went to.
    log::info(kTarget, "Logs cleared by user (cleared " + std::to_string(count) + " file(s))");
    return count;
}

std::string exportLogsZip(const LogCommandEnv& env, const std::string& targetPath) {
    // The page names the target; only a path that the user picked in a save dialog may be created or
    // overwritten.
    if (!env.savePathGranted || !env.savePathGranted(targetPath))
        throw CommandError("Failed to create zip file: the path was not chosen in a save dialog");
    const fs::path dir = resolveLogDir(env);
    if (directoryMissing(dir)) throw CommandError("Log directory does not exist yet");

    // Written beside the target and moved over it only when whole: a failure leaves no broken archive where
    // the user looks, and whatever file was at the path stays as it was.
    SaveFile file;
    std::string cause;
    if (!file.open(fs::path(targetPath), cause)) throw CommandError("Failed to create zip file: " + cause);
    // Each object writes into the one declared before it: zip into out, out into buffer, buffer
    // into file. Destruction runs in reverse, so none outlives what it writes to.
    SaveFileBuf buffer(file);
    std::ostream out(&buffer);
    ZipWriter zip(out);
    const auto fail = [](const std::string& text) { throw CommandError(text); };

    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) fail("Failed to read log dir: " + ec.message());
    std::size_t exported = 0;
    std::string data;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::directory_entry& entry = *it;
        if (!isLogFile(entry)) continue;
        const std::string name = pathText(entry.path().filename()).value_or("unknown.log");
        try {
            zip.startEntry(name);
        } catch (const ZipError& e) {
            fail(std::string("Failed to start zip entry: ") + e.what());
        }
        std::string readCause;
        // The whole file is held in memory, and one unreadable file ends the export before
        // commit().
        if (!readWhole(entry.path(), data, readCause)) {
            std::string text = "Failed to read ";
            text.append(name).append(": ").append(readCause);
            fail(text);
        }
        try {
            zip.write(data.data(), data.size());
        } catch (const ZipError& e) {
            fail(std::string("Failed to write zip entry: ") + e.what());
        }
        // clear() alone keeps the capacity; asking to shrink as well avoids holding a large log's
        // memory while the next file is read.
        data.clear();
        data.shrink_to_fit();
        ++exported;
    }
    // Checked before finish() and commit(), so a directory without log files does not put an empty
    // archive at the target.
    if (exported == 0) throw CommandError("No log files to export");
    try {
        zip.finish();
    } catch (const ZipError& e) {
        fail(std::string("Failed to finalize zip: ") + e.what());
    }
    // The order matters: finish() writes the end of the archive, flush() pushes what the stream
    // still holds into the file and shows late write errors, and only then may commit() replace
    // the target.
    if (!out.flush()) fail("Failed to finalize zip: " + buffer.cause());
    if (!file.commit(cause)) fail("Failed to finalize zip: " + cause);
    // The archive is there, but what support will read lacks lines: the user is told, not "exported".
    if (env.logTrouble) {
        if (const auto trouble = env.logTrouble())
            throw CommandError(kIncompleteExport + log::troubleText(*trouble) + " (" + targetPath + ")");
    }
    return targetPath;
}

void openLogsFolder(const LogCommandEnv& env) {
    const fs::path dir = resolveLogDir(env);
    std::error_code ec;
    // If exists() itself fails it answers false, so create_directories() runs and supplies the
    // cause.
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) throw CommandError("Failed to create log dir: " + ec.message());
    }
    try {
        if (!env.openFolder) throw std::runtime_error("no opener");
        env.openFolder(dir);
    } catch (const std::exception& e) {
        throw CommandError(std::string("Failed to open log folder: ") + e.what());
    }
}

std::string diagnosticSnippet(const LogCommandEnv& env, const DiagnosticContext& ctx) {
    const fs::path dir = resolveLogDir(env);
    // Without a callback, or without trouble, the text passed on is empty and diagnosticText
    // leaves that line out. env.now has no such fallback and must be set.
    const auto trouble = env.logTrouble ? env.logTrouble() : std::nullopt;
    return diagnosticText(ctx, env.version, buildOsWords(), localMoment(env.now()), pathTextLossy(dir),
                          trouble ? log::troubleText(*trouble) : "");
}

void logFromPage(const Json& args) {
    const auto level = args.find("level");
    // The integer test comes first because get() would cut 2.5 down to 2 and let it through.
    if (level == args.end() || !level->is_number_integer() || level->get<std::int64_t>() < 1 ||
        level->get<std::int64_t>() > 5)
        throw CommandError("invalid log level: expected a number from 1 (trace) to 5 (error)");
    const auto message = args.find("message");
    if (message == args.end() || !message->is_string()) throw CommandError("invalid log message: expected a string");
    // The page counts the other way round from log::Level, so 6 minus the number converts it: 5
    // becomes Error (1) and 1 becomes Trace (5).
    log::writeFromPage(static_cast<log::Level>(6 - level->get<std::int64_t>()), message->get<std::string>());
}

void registerLogCommands(CommandTable& table, LogCommandEnv env) {
    // The callbacks stay in the table after this function returns, so they share ownership of one
    // read-only environment.
    auto shared = std::make_shared<const LogCommandEnv>(std::move(env));
    table.add("set_log_level", RunsOn::MainThread, [](const Json& args, CommandContext& ctx) {
        const std::string level = requireString(args, "level", "set_log_level");
        // The level state comes from the context of each call, not from the shared environment, so
        // it is checked on every call.
        if (!ctx.states.logLevel) throw CommandError("the log level state is not registered");
        setLogLevel(*ctx.states.logLevel, level);
        return Json(nullptr);
    });
    table.add("clear_logs", RunsOn::MainThread,
              [shared](const Json&, CommandContext&) { return Json(clearLogs(*shared)); });
    table.add("export_logs_zip", RunsOn::MainThread, [shared](const Json& args, CommandContext&) {
        const std::string target = requireString(args, "targetPath", "export_logs_zip");
        return Json(exportLogsZip(*shared, target));
    });
    table.add("open_logs_folder", RunsOn::MainThread, [shared](const Json&, CommandContext&) {
        openLogsFolder(*shared);
        return Json(nullptr);
    });
    table.add("get_diagnostic_snippet", RunsOn::MainThread, [shared](const Json& args, CommandContext&) {
        const DiagnosticContext ctx =
            parseDiagnosticContext(requireValue(args, "ctx", "get_diagnostic_snippet"), "get_diagnostic_snippet");
        return Json(diagnosticSnippet(*shared, ctx));
    });
}

}  // namespace qlm
