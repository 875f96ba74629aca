#pragma once
#include <spdlog/common.h>
#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "append_file.h"
#include "json.h"
#include "log.h"

namespace qlm::log {

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view levelName(Level level);
// The number the web view gets: 6 minus the level index (1 = trace .. 5 = error).
std::uint16_t webViewLevel(Level level);
spdlog::level::level_enum toSpdLevel(Level level);
Level fromSpdLevel(spdlog::level::level_enum level);

// The broken-down local time of `t`; UTC when the local time cannot be determined.
std::tm localTimeOrUtc(std::time_t t);

// One line without its line feed: "[2026-03-05 14:07:09] [INFO] message" in local time.
std::string formatLogRecord(Level level, std::string_view message, std::chrono::system_clock::time_point when);

// The name a rotated file gets: {stem}_YYYY-MM-DD_HH-MM-SS.log.
std::string rotatedFileName(const std::string& stem, const std::tm& when);

// What the log file could not take: remembered from the first failed open or write, and kept when the file takes
// lines again (the file then lacks them).
struct LogFileTrouble {
    FileFault fault = FileFault::None;
    // The system's words for the last failure.
    std::string cause;
    std::uint64_t linesLost = 0;
    // Local times of the first failure and of the first line written again.
    std::tm since{};
    bool resumed = false;
    std::tm resumedAt{};
};

// The reason in the user's words: "sem espaço em disco", "sem permissão", else "erro: {cause}".
std::string faultWords(FileFault fault, const std::string& cause);
// One Portuguese sentence for the diagnostics text and the logs export.
std::string troubleText(const LogFileTrouble& trouble);

// The log file: {dir}/quilmo.log, appended line by line, moved aside under a rotated name before it would pass
// the size limit. Nothing is ever deleted. The lock of the sink covers the write, the size count and the
// rotation, so lines never interleave or split.
class LogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    static constexpr std::uint64_t kSizeLimit = 10'000'000;
    static constexpr const char* kStem = "quilmo";
    // The local time of a rotation (the name it gives).
    using RotationClock = std::function<std::tm()>;

    // Creates the folder, opens the current file and rotates it once when it is already at the limit.
    // Throws std::runtime_error naming what failed.
    // `file` stands in for the file on the disk (tests); by default the OS's append file.
    explicit LogFileSink(std::filesystem::path dir, std::uint64_t sizeLimit = kSizeLimit, RotationClock clock = {},
                         std::unique_ptr<AppendTarget> file = nullptr);

    std::filesystem::path currentPath() const { return dir_ / (std::string(kStem) + ".log"); }
    // The sink's own count of the current file's size (never re-read from the disk between openings).
    std::uint64_t sizeCount();
    // Lines the file did not take since the sink was made, or none.
    std::optional<LogFileTrouble> trouble();

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}

private:
    bool openCurrent(std::string& cause);
    bool rotate(std::string& cause);
    void lost(const std::string& cause);
    bool writeLine(const std::string& line, std::string& cause);

    std::filesystem::path dir_;
    std::uint64_t limit_;
    RotationClock clock_;
    std::unique_ptr<AppendTarget> file_;
    std::uint64_t count_ = 0;
    std::optional<LogFileTrouble> trouble_;
    // The last failed write left part of a line in the file.
    bool partLine_ = false;
};

// The file sink whose trouble the diagnostics and the export tell of (the running host's one).
void watchFileSink(std::weak_ptr<LogFileSink> sink);
std::optional<LogFileTrouble> watchedFileTrouble();

// The copy of every accepted line to the web views: {"message": line, "level": 6 - index}, handed to `send`,
// which must not block (the host queues each emission as its own task).
class WebViewSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    using Emit = std::function<void(Json payload)>;
    explicit WebViewSink(Emit send) : emit_(std::move(send)) {}
    // Stops (or restarts) the copies, e.g. when the windows go away at exit.
    void setEmit(Emit send);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}

private:
    Emit emit_;
};

}  // namespace qlm::log
