/*
 * Reads the message a later start sends: HandOverBuffer gathers bytes up to the first line feed,
 * and parseHandOverLine then checks that line and turns it into a HandOver. Both apply the same
 * size limit.
 */
#include "hand_over.h"

#include "json_guard.h"

namespace qlm {

std::optional<HandOver> parseHandOverLine(std::string_view line) {
    if (line.size() > kMaxHandOverLine) return std::nullopt;
    // Two levels are all a hand-over has; a deeper line is refused before it is built.
    const std::optional<Json> msg = parseUntrustedJson(line, 2);
    if (!msg || !msg->is_object()) return std::nullopt;
    HandOver out;
    // Both members are optional: "{}" gives an empty hand-over, but a member of the wrong type
    // refuses the whole line.
    if (auto argv = msg->find("argv"); argv != msg->end()) {
        if (!argv->is_array()) return std::nullopt;
        for (const auto& a : *argv) {
            if (!a.is_string()) return std::nullopt;
            out.argv.push_back(a.get<std::string>());
        }
    }
    if (auto cwd = msg->find("cwd"); cwd != msg->end()) {
        if (!cwd->is_string()) return std::nullopt;
        out.cwd = cwd->get<std::string>();
    }
    return out;
}

HandOverBuffer::State HandOverBuffer::feed(std::string_view bytes) {
    // Line and Overflow are final, so bytes that arrive later are ignored.
    if (state_ != State::Waiting) return state_;
    const auto lf = bytes.find('\n');
    const std::string_view take = lf == std::string_view::npos ? bytes : bytes.substr(0, lf);
    // The line feed is not counted: a line of exactly 65536 bytes still fits.
    if (buffer_.size() + take.size() > kMaxHandOverLine) {
        buffer_.clear();
        buffer_.shrink_to_fit();
        return state_ = State::Overflow;
    }
    buffer_.append(take);
    if (lf != std::string_view::npos) state_ = State::Line;
    return state_;
}

}  // namespace qlm
