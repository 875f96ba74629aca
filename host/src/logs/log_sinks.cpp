/*
 * Formats log records and delivers them to the log file and to the web views. spdlog's `base_sink`
 * takes the sink's mutex and then calls `sink_it_`, so the private helpers run with the lock held
 * and must not take it again. The file sink reopens or rotates its file as needed, writes the
 * line, and records a failure as trouble instead of throwing it. That record can be read from the
 * sink itself or through a process-wide weak pointer, and `troubleText` puts it into words.
 */
#include "log_sinks.h"

#include <cstdio>
#include <stdexcept>

#include "log_dir.h"

namespace qlm::log {

std::string_view levelName(Level level) {
    switch (level) {
        case Level::Error:
            return "ERROR";
        case Level::Warn:
            return "WARN";
        case Level::Info:
            return "INFO";
        case Level::Debug:
            return "DEBUG";
        case Level::Trace:
            return "TRACE";
    }
    return "INFO";
}

std::uint16_t webViewLevel(Level level) {
    // Reverses the order of severity: Error has index 1 and becomes 5, Trace has index 5 and
    // becomes 1.
    return static_cast<std::uint16_t>(6 - static_cast<int>(level));
}

spdlog::level::level_enum toSpdLevel(Level level) {
    switch (level) {
        case Level::Error:
            return spdlog::level::err;
        case Level::Warn:
            return spdlog::level::warn;
        case Level::Info:
            return spdlog::level::info;
        case Level::Debug:
            return spdlog::level::debug;
        case Level::Trace:
            return spdlog::level::trace;
    }
    return spdlog::level::info;
}

Level fromSpdLevel(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::trace:
            return Level::Trace;
        case spdlog::level::debug:
            return Level::Debug;
        case spdlog::level::info:
            return Level::Info;
        case spdlog::level::warn:
            return Level::Warn;
        // spdlog has levels without a counterpart here, such as critical; they count as errors so
        // that they do not lose weight.
        default:
            return Level::Error;
    }
}

std::tm localTimeOrUtc(std::time_t t) {
    std::tm tm{};
#ifdef _WIN32
    // The functions that fill a caller's `tm` are used because plain `localtime` shares one static
    // buffer between threads. Their argument order and their sign of failure differ between the
    // two platforms.
    if (localtime_s(&tm, &t) != 0) gmtime_s(&tm, &t);
#else
    if (!localtime_r(&t, &tm)) gmtime_r(&t, &tm);
#endif
    return tm;
}

std::string formatLogRecord(Level level, std::string_view message, std::chrono::system_clock::time_point when) {
    const std::tm tm = localTimeOrUtc(std::chrono::system_clock::to_time_t(when));
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d %02d:%02d:%02d] [", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string line = stamp;
    // The longest level name (5) and "] " (2) fit in the 8 extra bytes, so the appends below need
    // no further allocation.
    line.reserve(line.size() + 8 + message.size());
    line += levelName(level);
    line += "] ";
    line += message;
    return line;
}

std::string rotatedFileName(const std::string& stem, const std::tm& when) {
    char stamp[80];
    // Dashes stand in the time part because Windows file names cannot hold colons: "quilmo" at
    // 14:07:09 on 2026-03-05 gives quilmo_2026-03-05_14-07-09.log.
    std::snprintf(stamp, sizeof stamp, "_%04d-%02d-%02d_%02d-%02d-%02d.log", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return stem + stamp;
}

namespace {

std::string clockText(const std::tm& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string dayAndClock(const std::tm& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_hour, t.tm_min,
                  t.tm_sec);
    return text;
}

std::mutex watchedMutex;
// Weak, so that being watched does not keep a sink, and with it the open log file, alive.
std::weak_ptr<LogFileSink> watched;

}  // namespace

std::string faultWords(FileFault fault, const std::string& cause) {
    switch (fault) {
        case FileFault::NoSpace:
            return "sem espa\u00e7o em disco";
        case FileFault::NoPermission:
            return "sem permiss\u00e3o";
        default:
            return "erro: " + cause;
    }
}

std::string troubleText(const LogFileTrouble& t) {
    // Portuguese inflects the noun and, once writing has resumed, the verb too: "falta 1 linha"
    // but "faltam 3 linhas".
    const bool one = t.linesLost == 1;
    const std::string count = std::to_string(t.linesLost);
    const std::string why = " (" + faultWords(t.fault, t.cause) + "); ";
    if (!t.resumed)
        return "o arquivo de log n\u00e3o est\u00e1 sendo gravado desde " + dayAndClock(t.since) + why + count +
               (one ? " linha perdida" : " linhas perdidas") + " at\u00e9 agora";
    return "o arquivo de log ficou sem gravar de " + dayAndClock(t.since) + " a " + dayAndClock(t.resumedAt) + why +
           (one ? "falta 1 linha" : "faltam " + count + " linhas");
}

void watchFileSink(std::weak_ptr<LogFileSink> sink) {
    std::lock_guard lock(watchedMutex);
    watched = std::move(sink);
}

std::optional<LogFileTrouble> watchedFileTrouble() {
    std::shared_ptr<LogFileSink> sink;
    {
        std::lock_guard lock(watchedMutex);
        // The shared pointer keeps the sink alive for the call below, while `watchedMutex` is
        // released first, so this lock is not held while waiting for the sink's own.
        sink = watched.lock();
    }
    return sink ? sink->trouble() : std::nullopt;
}

LogFileSink::LogFileSink(std::filesystem::path dir, std::uint64_t sizeLimit, RotationClock clock,
                         std::unique_ptr<AppendTarget> file)
    : dir_(std::move(dir)), limit_(sizeLimit), clock_(std::move(clock)), file_(std::move(file)) {
    // Both defaults must be in place before the file is opened, since the constructor itself may
    // rotate and then needs the clock.
    if (!clock_) clock_ = [] { return localTimeOrUtc(std::time(nullptr)); };
    if (!file_) file_ = std::make_unique<AppendFile>();
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) throw std::runtime_error("cannot create the log directory " + pathTextLossy(dir_) + ": " + ec.message());
    std::string cause;
    // Failures are thrown during construction; once the sink runs, the same failures go to `lost`
    // and logging continues.
    if (!openCurrent(cause))
        throw std::runtime_error("cannot open the log file " + pathTextLossy(currentPath()) + ": " + cause);
    if (count_ >= limit_ && !rotate(cause))
        throw std::runtime_error("cannot rotate the log file " + pathTextLossy(currentPath()) + ": " + cause);
}

std::uint64_t LogFileSink::sizeCount() {
    std::lock_guard lock(mutex_);
    return count_;
}

std::optional<LogFileTrouble> LogFileSink::trouble() {
    std::lock_guard lock(mutex_);
    return trouble_;
}

bool LogFileSink::openCurrent(std::string& cause) {
    std::uint64_t size = 0;
    // `count_` changes only after a successful open, and starts from the size the target reports,
    // so lines left by an earlier run count towards the limit.
    if (!file_->open(currentPath(), size, cause)) return false;
    count_ = size;
    return true;
}

// Moves the current file aside and opens a fresh one. False does not mean that the file is closed:
// when a rename fails, the old file is reopened and keeps growing, and the next line that does not
// fit tries again. Callers that want to write must therefore check `isOpen()`.
bool LogFileSink::rotate(std::string& cause) {
    // Closed before the rename because Windows can refuse to rename an open file.
    file_->close();
    std::filesystem::path rotated = dir_ / rotatedFileName(kStem, clock_());
    std::error_code ec;
    bool ok = true;
    // A rotation within the same second as the last one: the earlier file keeps its lines under ".bak".
    if (std::filesystem::is_regular_file(rotated, ec)) {
        std::filesystem::path bak = rotated;
        bak += ".bak";
        std::filesystem::rename(rotated, bak, ec);
        if (ec) {
            cause = "cannot rename " + pathTextLossy(rotated) + ": " + ec.message();
            ok = false;
        }
    }
    if (ok) {
        std::filesystem::rename(currentPath(), rotated, ec);
        if (ec) {
            cause = "cannot rename " + pathTextLossy(currentPath()) + ": " + ec.message();
            ok = false;
        }
    }
    // Whatever happened, logging goes on into a current file.
    std::string openCause;
    if (!openCurrent(openCause)) {
        // A rename that failed earlier is the root cause, so the error of the reopening does not
        // replace it.
        if (ok) cause = "cannot open " + pathTextLossy(currentPath()) + ": " + openCause;
        ok = false;
    }
    return ok;
}

// A line the file did not take: counted, with the cause of the failure, for whoever asks what the file lacks.
void LogFileSink::lost(const std::string& cause) {
    // `since` is set by the first lost line of an outage and stays put, while the fault and cause
    // below follow the latest failure.
    if (!trouble_ || trouble_->resumed) {
        trouble_ = LogFileTrouble{};
        trouble_->since = clock_();
    }
    trouble_->fault = file_->lastFault();
    trouble_->cause = cause;
    ++trouble_->linesLost;
}

bool LogFileSink::writeLine(const std::string& line, std::string& cause) {
    std::size_t written = 0;
    const bool ok = file_->write(line.data(), line.size(), written, cause);
    count_ += written;
    // A failure that wrote nothing leaves the flag as it was. If 10 of 40 bytes land and the next
    // attempt writes none, the file still ends in a fragment.
    if (ok || written > 0) partLine_ = !ok;
    return ok;
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    std::string line =
        formatLogRecord(fromSpdLevel(msg.level), std::string_view(msg.payload.data(), msg.payload.size()), msg.time);
    line += '\n';
    std::string cause;
    // A closed file is tried again on each line, so logging recovers by itself once the cause is
    // gone.
    if (!file_->isOpen() && !openCurrent(cause)) return lost(cause);
    // A line is never split: one that does not fit goes whole into a fresh file, even when it alone is
    // longer than the limit.
    if (count_ > 0 && count_ + line.size() > limit_) rotate(cause);
    if (!file_->isOpen()) return lost(cause);
    if (trouble_ && !trouble_->resumed) {
        // The first line the file takes again says what it lacks, on a line of its own.
        std::string note = partLine_ ? "\n" : "";
        note += formatLogRecord(Level::Warn,
                                "Log file written again: " + std::to_string(trouble_->linesLost) +
                                    " line(s) lost since " + clockText(trouble_->since) + " (" + trouble_->cause + ")",
                                msg.time);
        note += '\n';
        if (!writeLine(note, cause)) return lost(cause);
        // Set only after the note is in the file. If the note fails, the outage goes on with the
        // same start and a count one higher.
        trouble_->resumed = true;
        trouble_->resumedAt = clock_();
    }
    if (!writeLine(line, cause)) lost(cause);
}

void WebViewSink::setEmit(Emit send) {
    // The lock is the one held while a line is being sent, so once this returns the former
    // function is no longer running. An emit function that called this on its own sink would
    // deadlock.
    std::lock_guard lock(mutex_);
    emit_ = std::move(send);
}

void WebViewSink::sink_it_(const spdlog::details::log_msg& msg) {
    // An empty function means that copies are switched off; lines arriving meanwhile are dropped,
    // not queued.
    if (!emit_) return;
    const Level level = fromSpdLevel(msg.level);
    Json payload = Json::object();
    // The payload crosses to the pages as JSON, which holds only valid text.
    payload["message"] =
        utf8Lossy(formatLogRecord(level, std::string_view(msg.payload.data(), msg.payload.size()), msg.time));
    payload["level"] = webViewLevel(level);
    emit_(std::move(payload));
}

}  // namespace qlm::log
