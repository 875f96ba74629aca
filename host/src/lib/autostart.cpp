#include "autostart.h"

#include <stdexcept>

#include "app_config.h"

namespace qlm {

std::string desktopExecQuote(const std::string& path) {
    if (path.find_first_of("\r\n") != std::string::npos)
        throw std::invalid_argument("a line break cannot stand in a desktop entry: " + path);
    // Inside double quotes the Exec key needs `"`, `` ` ``, `$` and `\` escaped with a backslash, and a
    // literal percent sign doubled (field codes start with it).
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '%') {
            out += "%%";
        } else {
            out += c;
        }
    }
    out += '"';
    // The desktop entry format then takes `\` itself as an escape in string values.
    std::string escaped;
    for (char c : out) {
        if (c == '\\')
            escaped += "\\\\";
        else
            escaped += c;
    }
    return escaped;
}

std::string autostartDesktopEntry(const std::filesystem::path& exe) {
    return std::string("[Desktop Entry]\n") + "Type=Application\n" + "Version=1.0\n" +
           "Name=" + AppIdentity::productName + "\n" + "Comment=" + AppIdentity::description + "\n" +
           "Exec=" + desktopExecQuote(exe.string()) + "\n" + "Terminal=false\n" + "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace qlm
