/*
 * Starts other programs with the environment the host itself received, and opens addresses through
 * the desktop, preferring xdg-open so that the handler gets that environment too.
 */
#include "child_process.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "start_environment.h"

namespace qlm {

QProcessEnvironment childEnvironment() {
    const std::vector<std::string>& kept = startEnvironment();
    if (kept.empty()) return QProcessEnvironment::systemEnvironment();
    QProcessEnvironment env;
    for (const std::string& entry : kept) {
        // Splitting at the first '=' keeps later ones in the value: "A=b=c" gives A the value
        // "b=c". Entries with no '=' or no name are dropped.
        const auto eq = entry.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        env.insert(QString::fromLocal8Bit(entry.substr(0, eq)), QString::fromLocal8Bit(entry.substr(eq + 1)));
    }
    return env;
}

bool startDetachedProgram(const QString& program, const QStringList& args) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setProcessEnvironment(childEnvironment());
    return process.startDetached();
}

bool openWithDesktop(const QUrl& url) {
    // Inside a sandbox the desktop portal opens it, over the session bus: no program of ours starts.
    const bool sandboxed = QFileInfo::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP");
    const QString opener = sandboxed ? QString() : QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // The opener is empty inside a sandbox and also when xdg-open is not installed; Qt's own
    // opening covers both.
    if (opener.isEmpty()) return QDesktopServices::openUrl(url);
    return startDetachedProgram(opener, {QString::fromUtf8(url.toEncoded())});
}

}  // namespace qlm
