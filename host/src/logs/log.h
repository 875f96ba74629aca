#pragma once
#include <string>

namespace qlm::log {

// The host's one logging facade. `target` names the module (e.g. "quilmo_desktop_lib").
enum class Level { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

void write(Level level, const std::string& target, const std::string& message);
bool enabled(Level level);

inline void error(const std::string& target, const std::string& m) { write(Level::Error, target, m); }
inline void warn(const std::string& target, const std::string& m) { write(Level::Warn, target, m); }
inline void info(const std::string& target, const std::string& m) { write(Level::Info, target, m); }
inline void debug(const std::string& target, const std::string& m) { write(Level::Debug, target, m); }

}  // namespace qlm::log
