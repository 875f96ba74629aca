#pragma once
#include <atomic>
#include <cstdint>
#include <string>

namespace qlm {

// The current log level as an index: 0 off, 1 error, 2 warn, 3 info, 4 debug, 5 trace.
struct LogLevelState {
    std::atomic<std::uint8_t> index{3};
};

// The name the page sees for a stored index; anything above trace reads as "info".
std::string logLevelName(std::uint8_t index);

}  // namespace qlm
