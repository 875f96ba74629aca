#include "single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include "json.h"
#include "relaunch.h"

namespace qlm {

namespace {
QString runtimeDir() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir;
}
}  // namespace

SingleInstance::SingleInstance(const QString& id) {
    lockPath_ = runtimeDir() + "/" + id + ".lock";
    serverName_ = runtimeDir() + "/" + id + ".sock";
}

bool SingleInstance::claim(const std::vector<std::string>& argv) {
    lock_ = std::make_unique<QLockFile>(lockPath_);
    lock_->setStaleLockTime(0);
    // A copy started by a relaunch waits for the process it replaces to let go of the lock.
    const bool relaunched = qEnvironmentVariableIsSet(kRelaunchEnv);
    qunsetenv(kRelaunchEnv);
    if (lock_->tryLock(relaunched ? 30000 : 100)) return true;
    Json msg = {{"argv", argv}, {"cwd", QDir::currentPath().toStdString()}};
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (socket.waitForConnected(2000)) {
        socket.write(QByteArray::fromStdString(msg.dump() + "\n"));
        socket.waitForBytesWritten(2000);
        socket.disconnectFromServer();
    }
    return false;
}

void SingleInstance::listen(Handler handler) {
    handler_ = std::move(handler);
    QLocalServer::removeServer(serverName_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(serverName_);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_.nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, s, [this, s] {
                if (!s->canReadLine()) return;
                const Json msg = Json::parse(s->readLine().toStdString(), nullptr, false);
                s->disconnectFromServer();
                s->deleteLater();
                if (msg.is_discarded() || !msg.is_object()) return;
                std::vector<std::string> argv;
                for (const auto& a : msg.value("argv", Json::array()))
                    if (a.is_string()) argv.push_back(a.get<std::string>());
                if (handler_) handler_(argv, msg.value("cwd", std::string()));
            });
        }
    });
}

}  // namespace qlm
