#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "command_table.h"
#include "diagnostics.h"
#include "json.h"
#include "log_dir.h"
#include "log_level_state.h"
#include "log_sinks.h"

namespace qlm {

// What the log commands need from the running host.
struct LogCommandEnv {
    LogDirResolver resolveDir;
    // Shows a folder in the file manager; throws std::runtime_error carrying the cause.
    std::function<void(const std::filesystem::path&)> openFolder;
    // Whether a save dialog of this process returned `path`: the logs ZIP is written nowhere else.
    std::function<bool(const std::string& path)> savePathGranted;
    std::string version;
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
    // What the log file could not take, or none (the running host's file sink).
    std::function<std::optional<log::LogFileTrouble>()> logTrouble;
};

// The start of the error text of an export whose ZIP was written from a log file that lacks lines.
inline constexpr const char* kIncompleteExport = "Logs exportados, mas incompletos: ";

// Adds set_log_level, clear_logs, export_logs_zip, open_logs_folder and get_diagnostic_snippet.
void registerLogCommands(CommandTable& table, LogCommandEnv env);

// The command bodies; failures throw CommandError with the text the page gets.
void setLogLevel(LogLevelState& state, const std::string& level);
std::filesystem::path resolveLogDir(const LogCommandEnv& env);
std::uint32_t clearLogs(const LogCommandEnv& env);
std::string exportLogsZip(const LogCommandEnv& env, const std::string& targetPath);
void openLogsFolder(const LogCommandEnv& env);
std::string diagnosticSnippet(const LogCommandEnv& env, const DiagnosticContext& ctx);

// A regular file (links followed) whose extension, lower-cased, is "log", "txt" or "json".
bool isLogFile(const std::filesystem::directory_entry& entry);
// quilmo.log and the rotated files: ends with ".log" in lower case and has no other dot.
bool isPlainLogName(std::string_view name);

// The log plug-in's "log" operation, through which the pages write their lines:
//   {"level": 1..5, "message": "..."}  with level 1 trace, 2 debug, 3 info, 4 warn, 5 error
// (the numbering of the "log://log" copies). Other members are ignored. The line passes only the sink's
// threshold, not the host's own maximum. Throws CommandError for a missing or unknown level or message.
void logFromPage(const Json& args);

}  // namespace qlm
