#include "relaunch.h"

#include <QApplication>
#include <string>
#include <vector>

#ifdef __unix__
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include "command_error.h"
#include "qt_app.h"
#include "start_environment.h"

namespace qlm {

void relaunchProcess(QtApp& app) {
#ifdef __unix__
    // Started by hand rather than through QProcess: the new copy must inherit none of this process's
    // descriptors (the web engine's sockets among them), so fork, close everything above the standard
    // three and exec, with nothing but async-signal-safe calls in between.
    // It starts in the environment this process was started with: what this one set for its engine, the
    // new copy sets for itself.
    const std::string exe = QApplication::applicationFilePath().toStdString();
    std::vector<std::string> envText = startEnvironment();
    envText.push_back(std::string(kRelaunchEnv) + "=" + std::to_string(getpid()));
    std::vector<char*> envp;
    for (auto& s : envText) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string arg0 = exe;
    char* argv[] = {arg0.data(), nullptr};

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) throw CommandError(std::string("failed to relaunch: ") + std::strerror(errno));
    const pid_t pid = fork();
    if (pid < 0) {
        const int err = errno;
        close(report[0]);
        close(report[1]);
        throw CommandError(std::string("failed to relaunch: ") + std::strerror(err));
    }
    if (pid == 0) {
        setsid();
        // Keep the report pipe (it closes itself on exec) and the standard three.
        for (int fd = 3; fd < 65536; ++fd)
            if (fd != report[1]) close(fd);
        execve(exe.c_str(), argv, envp.data());
        const int err = errno;
        (void)!write(report[1], &err, sizeof err);
        _exit(127);
    }
    close(report[1]);
    int childErr = 0;
    const ssize_t n = read(report[0], &childErr, sizeof childErr);
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof childErr))
        throw CommandError(std::string("failed to relaunch: ") + std::strerror(childErr));
    app.exit(0);
#else
    (void)app;
    throw CommandError("failed to relaunch: not supported on this system");
#endif
}

}  // namespace qlm
