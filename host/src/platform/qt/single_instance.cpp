#include "single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <memory>

#include "hand_over.h"

#include "json.h"
#include "relaunch.h"

namespace qlm {

namespace {
// How long a later start keeps trying to reach a primary that holds the lock.
constexpr int kHandOverMs = 10000;
// How long the primary gives one connection to deliver its line, and how many it serves at once.
constexpr int kConnectionMs = 5000;
constexpr int kMaxConnections = 16;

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
        while (QLocalSocket* s = server_.nextPendingConnection()) accept(s);
    });
}

void SingleInstance::accept(QLocalSocket* s) {
    // Any process of the user may connect: each connection holds at most one line, for a few seconds, and
    // only a few are served at once. A later start of this program writes its line at once and leaves.
    if (open_ >= kMaxConnections) {
        s->abort();
        s->deleteLater();
        return;
    }
    ++open_;
    s->setReadBufferSize(static_cast<qint64>(kMaxHandOverLine) + 1);
    auto buffer = std::make_shared<HandOverBuffer>();
    auto done = std::make_shared<bool>(false);
    auto finish = [this, s, done] {
        if (*done) return;
        *done = true;
        --open_;
        s->abort();
        s->deleteLater();
    };
    auto* deadline = new QTimer(s);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, s, finish);
    deadline->start(kConnectionMs);
    auto consume = [this, s, buffer, done, finish] {
        if (*done) return;
        const QByteArray bytes = s->readAll();
        switch (buffer->feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
            case HandOverBuffer::State::Waiting:
                return;
            case HandOverBuffer::State::Overflow:
                finish();
                return;
            case HandOverBuffer::State::Line:
                break;
        }
        const std::optional<HandOver> msg = parseHandOverLine(buffer->line());
        finish();
        if (msg && handler_) handler_(msg->argv, msg->cwd);
    };
    connect(s, &QLocalSocket::readyRead, s, consume);
    // A later start that wrote and left before the loop got here has its line buffered already.
    connect(s, &QLocalSocket::disconnected, s, [s, consume, finish] {
        if (s->bytesAvailable() > 0) consume();
        finish();
    });
    consume();
}

}  // namespace qlm
