#pragma once
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qlm {

// A per-user lock file decides the primary instance; it listens on a local socket, and a later start
// hands over its argument list and working directory there and leaves with exit code 0.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const std::vector<std::string>& argv, const std::string& cwd)>;

    explicit SingleInstance(const QString& id);
    // True when this process is the primary; otherwise the arguments were handed over (or could not be).
    bool claim(const std::vector<std::string>& argv);
    void listen(Handler handler);

private:
    QString lockPath_;
    QString serverName_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    Handler handler_;
    int open_ = 0;

    void accept(QLocalSocket* socket);
};

}  // namespace qlm
