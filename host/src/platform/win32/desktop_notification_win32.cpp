// Windows shows an application's notifications through its tray icon; there is no separate service to call.
#include "desktop_notification.h"

namespace qlm {

std::optional<std::string> showServiceNotification(const std::string&, const std::string&, const std::string&) {
    return "notifications are shown through the tray icon on Windows";
}

}  // namespace qlm
