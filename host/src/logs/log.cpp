#include "log.h"

#include <iostream>
#include <mutex>

namespace qlm::log {

// Until the file sink exists the facade writes info and above to standard error.
bool enabled(Level level) { return static_cast<int>(level) <= static_cast<int>(Level::Info); }

void write(Level level, const std::string& target, const std::string& message) {
    if (!enabled(level)) return;
    static std::mutex m;
    std::lock_guard lock(m);
    static const char* const names[] = {"", "ERROR", "WARN", "INFO", "DEBUG", "TRACE"};
    std::cerr << "[" << target << "][" << names[static_cast<int>(level)] << "] " << message << std::endl;
}

}  // namespace qlm::log
