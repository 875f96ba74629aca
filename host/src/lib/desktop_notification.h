#pragma once
#include <optional>
#include <string>

namespace qlm {

// Hands a notification to the desktop's own notification service where the host talks to one directly (the
// freedesktop service on the session bus on Linux). Returns nothing when the service took it, else why not;
// the caller then shows it on the tray icon, which is how it reaches the user on Windows. One
// implementation per OS.
std::optional<std::string> showServiceNotification(const std::string& appName, const std::string& title,
                                                   const std::string& body);

}  // namespace qlm
