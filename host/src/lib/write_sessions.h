#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "save_file.h"

namespace qlm {

// Files the pages write in pieces, so that no single call carries megabytes across the bridge. A session
// is opened for one target path and the exact length the file will have; pieces are appended in the order
// they come; closing it moves the file into place only when every announced byte has been written, and
// discards it otherwise. Each session belongs to the window that opened it: another window cannot write
// to it or close it, and the path is fixed when it opens, so a piece names no path. A failed piece, an
// overrun, an owner that goes away or a session left idle discards the new file; the target keeps what it
// held before. Not thread-safe: the platform layer keeps every call on one thread, in arrival order.
class WriteSessions {
public:
    using Clock = std::chrono::steady_clock;
    using Id = std::uint32_t;

    WriteSessions() = default;
    WriteSessions(const WriteSessions&) = delete;
    WriteSessions& operator=(const WriteSessions&) = delete;

    // Creates the new file beside `target`. The id, or nothing with the cause. Every cause but an unknown
    // session's reads "failed to write TARGET: " and the system's reason, as a whole-file write's does.
    std::optional<Id> open(const std::string& owner, const std::filesystem::path& target, std::uint64_t length,
                           Clock::time_point now, std::string& cause);
    // Appends `n` bytes. False with the cause when the session is not the owner's or the write fails;
    // a failure other than an unknown session discards the session.
    bool append(const std::string& owner, Id id, const char* data, std::size_t n, Clock::time_point now,
                std::string& cause);
    // Ends the session: the file in place when it is complete (true), discarded otherwise (false, with the
    // cause). Either way the session is gone.
    bool close(const std::string& owner, Id id, std::string& cause);
    // Discards every session of `owner` (its window closed or loaded another page).
    void dropOwner(const std::string& owner);
    // Discards every session that saw no call for `idle` or longer.
    void expireIdle(Clock::time_point now, Clock::duration idle);
    std::size_t count() const { return sessions_.size(); }

private:
    struct Session {
        std::string owner;
        std::filesystem::path target;
        std::uint64_t length = 0;
        Clock::time_point last;
        std::unique_ptr<SaveFile> file;
    };
    std::map<Id, Session> sessions_;
    Id next_ = 1;

    Session* find(const std::string& owner, Id id, std::string& cause);
};

}  // namespace qlm
