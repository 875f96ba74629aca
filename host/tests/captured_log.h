/*
 * Keeps log messages in memory for a test to inspect: construction installs a sink, spdlog feeds
 * it, and lines() and messages() return copies. Destruction installs an empty sink list instead of
 * restoring earlier sinks, so instances should not overlap.
 */
#pragma once
#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "log.h"

// Collects what reaches the log sink while it lives.
class CapturedLog {
public:
    struct Line {
        std::string target;
        spdlog::level::level_enum level;
        std::string message;
    };

    CapturedLog() : sink_(std::make_shared<Sink>()) { qlm::log::installSinks({sink_}); }
    ~CapturedLog() { qlm::log::installSinks({}); }

    std::vector<Line> lines() const {
        std::lock_guard guard(sink_->linesLock);
        return sink_->lines;
    }
    std::vector<std::string> messages(const std::string& target) const {
        std::vector<std::string> out;
        for (const Line& l : lines())
            if (l.target == target) out.push_back(l.message);
        return out;
    }

private:
    struct Sink : spdlog::sinks::base_sink<std::mutex> {
        // Readers do not take base_sink's own mutex, so the list needs a lock of its own.
        mutable std::mutex linesLock;
        std::vector<Line> lines;
        void sink_it_(const spdlog::details::log_msg& msg) override {
            std::lock_guard guard(linesLock);
            // The message only views its texts, so they are copied to outlive the call.
            lines.push_back({std::string(msg.logger_name.begin(), msg.logger_name.end()), msg.level,
                             std::string(msg.payload.begin(), msg.payload.end())});
        }
        void flush_() override {}
    };
    std::shared_ptr<Sink> sink_;
};
