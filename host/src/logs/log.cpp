#include "log.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/sink.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>

#include "log_sinks.h"

namespace qlm::log {

namespace detail {
std::atomic<std::uint8_t> maxLevel{3};
}

namespace {

using SinkList = std::vector<std::shared_ptr<spdlog::sinks::sink>>;

std::atomic<std::shared_ptr<const SinkList>>& installed() {
    static std::atomic<std::shared_ptr<const SinkList>> sinks{std::make_shared<const SinkList>()};
    return sinks;
}

// Set while this thread hands a record to the sinks; what they raise meanwhile is not logged again.
thread_local bool writingLine = false;

struct WritingLine {
    WritingLine() { writingLine = true; }
    ~WritingLine() { writingLine = false; }
    WritingLine(const WritingLine&) = delete;
    WritingLine& operator=(const WritingLine&) = delete;
};

void dispatch(Level level, const std::string& target, const std::string& message) {
    if (!sinkAccepts(level)) return;
    const WritingLine writing;
    const std::shared_ptr<const SinkList> sinks = installed().load();
    if (sinks->empty()) {
        static std::mutex m;
        std::lock_guard lock(m);
        std::cerr << formatLogRecord(level, message, std::chrono::system_clock::now()) << '\n';
        return;
    }
    const spdlog::details::log_msg msg(spdlog::source_loc{}, target, toSpdLevel(level), message);
    for (const auto& sink : *sinks) {
        // Whatever a sink runs into stays inside it: the code that logged must never notice.
        try {
            sink->log(msg);
        } catch (...) {
        }
    }
}

}  // namespace

void setMaxLevel(std::uint8_t index) {
    detail::maxLevel.store(std::min<std::uint8_t>(index, 5));
}

std::uint8_t maxLevel() {
    return detail::maxLevel.load();
}

bool sinkAccepts(Level level) {
    const std::uint8_t threshold = std::max<std::uint8_t>(3, maxLevel());
    return static_cast<std::uint8_t>(level) <= threshold;
}

void write(Level level, const std::string& target, const std::string& message) {
    if (!enabled(level)) return;
    dispatch(level, target, message);
}

void writeFromPage(Level level, const std::string& message) {
    dispatch(level, "webview", message);
}

namespace {
// The engine reports a ResizeObserver whose callback changed a size again within one frame on the page's
// console as an error, although nothing failed (the rest of the notifications come in the next frame).
// Open threads raise it with every message: as an error it would drown the real ones.
bool resizeObserverLoopNotice(const std::string& category, const std::string& message) {
    return category == "js" && (message.rfind("ResizeObserver loop limit exceeded", 0) == 0 ||
                                message.rfind("ResizeObserver loop completed with undelivered notifications", 0) == 0);
}
std::atomic<bool> resizeObserverLoopNoted{false};
}  // namespace

bool writeFromFramework(FrameworkKind kind, const std::string& category, const std::string& message) {
    if (writingLine) return false;
    if (resizeObserverLoopNotice(category, message)) {
        // Once, at debug, for whoever looks into the page's layout.
        if (resizeObserverLoopNoted.exchange(true)) return true;
        kind = FrameworkKind::Debug;
    }
    Level level = Level::Error;
    switch (kind) {
        case FrameworkKind::Debug:
            level = Level::Debug;
            break;
        case FrameworkKind::Info:
            level = Level::Info;
            break;
        case FrameworkKind::Warning:
            level = Level::Warn;
            break;
        case FrameworkKind::Critical:
        case FrameworkKind::Fatal:
            level = Level::Error;
            break;
    }
    const bool chatter = level != Level::Error;
    if (chatter && maxLevel() < static_cast<std::uint8_t>(Level::Debug)) return true;
    write(level, "framework", (category.empty() ? std::string("qt") : category) + ": " + message);
    return true;
}

void installSinks(SinkList sinks) {
    installed().store(std::make_shared<const SinkList>(std::move(sinks)));
}

}  // namespace qlm::log
