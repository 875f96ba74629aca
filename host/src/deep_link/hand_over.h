#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm {

// What a later start hands the running instance: one JSON line {"argv": [text...], "cwd": text}.
struct HandOver {
    std::vector<std::string> argv;
    std::string cwd;
};

// A real hand-over is a few hundred bytes; anything far beyond is no later start of this program.
constexpr std::size_t kMaxHandOverLine = 64 * 1024;

// The hand-over of one line (without its line feed), or nothing when the line is not one: too long, not
// JSON, nested too deep, or members of the wrong type. Any other process of the user may write to the
// socket, so nothing of the line is trusted.
std::optional<HandOver> parseHandOverLine(std::string_view line);

// Collects the bytes of one connection up to the first line feed, refusing to hold more than
// `kMaxHandOverLine` bytes without one.
class HandOverBuffer {
public:
    enum class State { Waiting, Line, Overflow };
    State feed(std::string_view bytes);
    // The line once `feed` answered Line (without its line feed).
    const std::string& line() const { return buffer_; }

private:
    std::string buffer_;
    State state_ = State::Waiting;
};

}  // namespace qlm
