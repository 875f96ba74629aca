/*
 * Opens a sound settings program by walking a fixed list in order: each name is looked up on the
 * system, and the first that is found and starts ends the search. Programs that are found but do
 * not start are remembered, so the final error can tell that case from nothing being installed.
 */
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "child_process.h"
#include "command_error.h"
#include "pulse_mic.h"

namespace qlm {

namespace {

struct SettingsTool {
    const char* program;
    QStringList args;
};

// The desktops' own sound pages first, then the stand-alone mixers that any desktop may have.
const std::vector<SettingsTool>& soundSettingsTools() {
    static const std::vector<SettingsTool> tools = {
        {"gnome-control-center", {"sound"}},
        {"systemsettings", {"kcm_pulseaudio"}},
        {"cinnamon-settings", {"sound"}},
        {"mate-volume-control", {}},
        {"pavucontrol", {}},
        {"pavucontrol-qt", {}},
    };
    return tools;
}

}  // namespace

void openLinuxSoundSettings() {
    QStringList tried;
    for (const SettingsTool& tool : soundSettingsTools()) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool.program));
        if (path.isEmpty()) continue;
        if (startDetachedProgram(path, tool.args)) return;
        // Only installed programs get here, so an empty list after the loop means that none was
        // found.
        tried << QString::fromLatin1(tool.program);
    }
    if (tried.isEmpty()) throw CommandError("no sound settings program is installed");
    throw CommandError("could not start " + tried.join(", ").toStdString());
}

}  // namespace qlm
