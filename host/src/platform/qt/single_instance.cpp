#include "single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include "json.h"
#include "relaunch.h"

namespace qlm {

namespace {
// How long a later start keeps trying to reach a primary that holds the lock.
constexpr int kHandOverMs = 10000;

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
    const qint64 replaced = qEnvironmentVariableIntValue(kRelaunchEnv);
    qunsetenv(kRelaunchEnv);
    if (lock_->tryLock(relaunched ? 30000 : 100)) {
        // The lock goes before the old process has finished ending; its web engine may still hold sockets.
        for (int i = 0;
             relaunched && replaced > 0 && i < 100 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(replaced)); ++i)
            QThread::msleep(100);
        return true;
    }
    Json msg = {{"argv", argv}, {"cwd", QDir::currentPath().toStdString()}};
    // Arguments need not be UTF-8; a byte that is not becomes U+FFFD rather than ending this process.
    const QByteArray line = QByteArray::fromStdString(msg.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
    // The primary holds the lock from its first moment but listens only once its application is built:
    // a start in between keeps trying instead of dropping its link, and takes over if the primary left.
    QDeadlineTimer deadline(kHandOverMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(serverName_);
        if (socket.waitForConnected(500)) {
            socket.write(line);
            socket.waitForBytesWritten(2000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(2000);
            return false;
        }
        if (lock_->tryLock(0)) return true;
        if (deadline.hasExpired()) return false;
        QThread::msleep(100);
    }
}

void SingleInstance::listen(Handler handler) {
    handler_ = std::move(handler);
    QLocalServer::removeServer(serverName_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(serverName_);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_.nextPendingConnection()) {
            auto consume = [this, s] {
                if (!s->canReadLine()) return;
                const Json msg = Json::parse(s->readLine().toStdString(), nullptr, false);
                s->disconnectFromServer();
                s->deleteLater();
                if (msg.is_discarded() || !msg.is_object()) return;
                std::vector<std::string> argv;
                for (const auto& a : msg.value("argv", Json::array()))
                    if (a.is_string()) argv.push_back(a.get<std::string>());
                if (handler_) handler_(argv, msg.value("cwd", std::string()));
            };
            connect(s, &QLocalSocket::readyRead, s, consume);
            // A later start that wrote and left before the loop got here has its line buffered already.
            connect(s, &QLocalSocket::disconnected, s, [s] {
                if (!s->canReadLine()) s->deleteLater();
            });
            consume();
        }
    });
}

}  // namespace qlm
