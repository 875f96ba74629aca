#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace spdlog::sinks {
class sink;
}

namespace qlm::log {

// The host's one logging facade. `target` names the module (e.g. "quilmo_desktop_lib::logs"); it travels with
// the record but is not written into the line.
//
// Two gates stand between a statement and the file:
//  1. the facade's maximum level (level index 0 off .. 5 trace): a statement above it is skipped before
//     anything else happens, so guard costly messages with `enabled()`;
//  2. the sink's threshold: info, or the maximum when that is debug or trace.
// Lines that a page sends (`writeFromPage`) pass only the second gate, so the UI's error, warn and info lines
// are kept even while the host itself is set to "off".
enum class Level : std::uint8_t { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

namespace detail {
extern std::atomic<std::uint8_t> maxLevel;
}

inline bool enabled(Level level) {
    return static_cast<std::uint8_t>(level) <= detail::maxLevel.load(std::memory_order_relaxed);
}

// Sets the facade's maximum (and with it the sink's threshold) to a level index 0..5.
void setMaxLevel(std::uint8_t index);
std::uint8_t maxLevel();
// Whether the sink takes a record of this level under the current maximum.
bool sinkAccepts(Level level);

void write(Level level, const std::string& target, const std::string& message);
// A line from a web page: handed to the sink directly, past the facade's maximum.
void writeFromPage(Level level, const std::string& message);

inline void error(const std::string& target, const std::string& m) {
    write(Level::Error, target, m);
}
inline void warn(const std::string& target, const std::string& m) {
    write(Level::Warn, target, m);
}
inline void info(const std::string& target, const std::string& m) {
    write(Level::Info, target, m);
}
inline void debug(const std::string& target, const std::string& m) {
    write(Level::Debug, target, m);
}
inline void trace(const std::string& target, const std::string& m) {
    write(Level::Trace, target, m);
}

// A line of the window framework or its web engine (their own message handler hands them over): the
// framework's chatter (its debug, info and warning messages) is written only while the level in force is
// debug or trace, each at its own level; its critical and fatal messages are errors and pass like the host's.
// `category` names the framework's source ("qt.qpa.xcb", "js"); the line reads "{category}: {message}".
// Answers false, writing nothing, when called while this thread is already writing a line: a message that
// the writing itself raised must not be logged again (it would loop).
enum class FrameworkKind : std::uint8_t { Debug, Info, Warning, Critical, Fatal };
bool writeFromFramework(FrameworkKind kind, const std::string& category, const std::string& message);

// Replaces the sinks that accepted records go to. With none installed, lines go to standard error.
void installSinks(std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks);

}  // namespace qlm::log
