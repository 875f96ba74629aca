/*
 * Finds the folder for per-user data and opens folders in the file manager, turning failures of
 * either into exceptions.
 */
#include <QStandardPaths>
#include <QString>
#include <QUrl>

#include <stdexcept>

#include "child_process.h"
#include "log_platform.h"

namespace qlm {

std::filesystem::path userDataDir() {
    // The XDG data home ($XDG_DATA_HOME, else ~/.local/share): where per-user application data lives.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Qt returns an empty string when it cannot determine the location; without this check,
    // callers would build relative paths from it.
    if (dir.isEmpty()) throw std::runtime_error("no per-user data directory (neither XDG_DATA_HOME nor HOME is set)");
    return std::filesystem::path(dir.toStdString());
}

void openFolderInFileManager(const std::filesystem::path& dir) {
    if (!openWithDesktop(QUrl::fromLocalFile(QString::fromStdString(dir.string()))))
        throw std::runtime_error("no file manager could be started for " + dir.string());
}

}  // namespace qlm
