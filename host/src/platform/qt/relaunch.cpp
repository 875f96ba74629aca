#include "relaunch.h"

#include <QApplication>
#include <QProcess>

#include "command_error.h"
#include "qt_app.h"

namespace qlm {

void relaunchProcess(QtApp& app) {
    QProcess child;
    child.setProgram(QApplication::applicationFilePath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRelaunchEnv), QString::number(QApplication::applicationPid()));
    child.setProcessEnvironment(env);
    if (!child.startDetached()) throw CommandError("failed to relaunch: " + child.errorString().toStdString());
    app.exit(0);
}

}  // namespace qlm
