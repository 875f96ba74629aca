/*
 * Receives a file in pieces: open creates a SaveFile and gives out an id, append adds bytes up to
 * the announced length, and close commits only when exactly that many have arrived. Both append
 * and close look the session up by id and owner together. Erasing a session destroys its SaveFile,
 * which removes the unfinished file, so failed pieces, dropped owners and idle sessions need no
 * cleanup of their own.
 */
#include "write_sessions.h"

namespace qlm {

namespace {
std::string failedText(const std::filesystem::path& target, const std::string& why) {
    return "failed to write " + target.string() + ": " + why;
}
}  // namespace

std::optional<WriteSessions::Id> WriteSessions::open(const std::string& owner, const std::filesystem::path& target,
                                                     std::uint64_t length, Clock::time_point now, std::string& cause) {
    auto file = std::make_unique<SaveFile>();
    if (!file->open(target, cause)) {
        // The log takes the bare cause before the next line wraps it with the target for the
        // caller.
        logWriteFailure(target, length, cause);
        cause = failedText(target, cause);
        return std::nullopt;
    }
    // Ids are never reused within a run, so a late piece of an ended session cannot reach a newer one.
    const Id id = next_++;
    sessions_[id] = Session{owner, target, length, now, std::move(file)};
    return id;
}

WriteSessions::Session* WriteSessions::find(const std::string& owner, Id id, std::string& cause) {
    auto it = sessions_.find(id);
    // Another window's session is answered as no session at all: it learns nothing of it.
    if (it == sessions_.end() || it->second.owner != owner) {
        cause = "no file is being written under " + std::to_string(id);
        return nullptr;
    }
    return &it->second;
}

bool WriteSessions::append(const std::string& owner, Id id, const char* data, std::size_t n, Clock::time_point now,
                           std::string& cause) {
    Session* s = find(owner, id, cause);
    if (!s) return false;
    s->last = now;
    const std::uint64_t written = s->file->position();
    // Subtracting avoids the overflow that written + n could have, and cannot wrap because this
    // check keeps written within length. With 90 of 100 bytes written, a piece of 10 passes and
    // one of 11 ends the session.
    if (n > s->length - written) {
        cause = failedText(s->target, "more bytes than the " + std::to_string(s->length) + " announced");
        sessions_.erase(id);
        return false;
    }
    if (!s->file->write(data, n, cause)) {
        logWriteFailure(s->target, s->length, cause);
        cause = failedText(s->target, cause);
        sessions_.erase(id);
        return false;
    }
    return true;
}

bool WriteSessions::close(const std::string& owner, Id id, std::string& cause) {
    Session* s = find(owner, id, cause);
    if (!s) return false;
    // The file is moved out and the length and target are copied before the erase, which leaves s
    // dangling.
    auto file = std::move(s->file);
    const std::uint64_t length = s->length;
    const std::filesystem::path target = s->target;
    sessions_.erase(id);
    if (file->position() != length) {
        cause = failedText(
            target, "incomplete: " + std::to_string(file->position()) + " of " + std::to_string(length) + " bytes");
        return false;  // the file's destructor removes it
    }
    if (file->commit(cause)) return true;
    logWriteFailure(target, length, cause);
    cause = failedText(target, cause);
    return false;
}

void WriteSessions::dropOwner(const std::string& owner) {
    std::erase_if(sessions_, [&](const auto& entry) { return entry.second.owner == owner; });
}

void WriteSessions::expireIdle(Clock::time_point now, Clock::duration idle) {
    // Idle time runs from the open or the latest piece: with a limit of 30 seconds, a session last
    // used at second 10 goes at second 40.
    std::erase_if(sessions_, [&](const auto& entry) { return now - entry.second.last >= idle; });
}

}  // namespace qlm
