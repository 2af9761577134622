#include "install/database-door/EngineLauncher.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace tess {

EngineLauncher::EngineLauncher(QString engine, QString instanceRoot, QString lockFolder)
    : engine_(engine.toLocal8Bit()), lockFolder_(lockFolder.toLocal8Bit()) {
    environment_ << QByteArray("PATH=/usr/sbin:/usr/bin:/sbin:/bin")
                 << "FIREBIRD=" + instanceRoot.toLocal8Bit()
                 << "FIREBIRD_LOCK=" + lockFolder.toLocal8Bit()
                 << "FIREBIRD_TMP=" + lockFolder.toLocal8Bit();
}

pid_t EngineLauncher::Start(int connection, int log, QString& error) const {
    // Everything the child needs is made before the fork: after it, only calls that are safe
    // in a forked child of a threaded process.
    std::vector<char*> argv{const_cast<char*>(engine_.constData()), nullptr};
    std::vector<char*> envp;
    for (const QByteArray& variable : environment_)
        envp.push_back(const_cast<char*>(variable.constData()));
    envp.push_back(nullptr);
    // The engine's stack limit, worked out before the fork.
    rlimit stack{};
    getrlimit(RLIMIT_STACK, &stack);
    stack.rlim_cur =
        stack.rlim_max == RLIM_INFINITY ? StackBytes : std::min<rlim_t>(StackBytes, stack.rlim_max);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (pid == 0) {
        setsid();
        umask(0077);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal : {SIGPIPE, SIGCHLD, SIGTERM, SIGHUP, SIGINT})
            ::signal(signal, SIG_DFL);
        setrlimit(RLIMIT_STACK, &stack);
        int status = 0;
        // The report pipe above the three standard descriptors, which the connection and the
        // log take.
        const int reportFd = fcntl(report[1], F_DUPFD_CLOEXEC, 3);
        // Its working folder is the lock folder it starts on: the door tells by it which folder
        // the engine works on, whatever becomes of the folder's name.
        if (reportFd < 0 || chdir(lockFolder_.constData()) != 0 || dup2(connection, 0) < 0 ||
            dup2(log, 1) < 0 || dup2(log, 2) < 0)
            status = errno;
        if (status == 0) {
            syscall(SYS_close_range, 3, reportFd - 1, 0);
            syscall(SYS_close_range, reportFd + 1, ~0U, 0);
            execve(argv[0], argv.data(), envp.data());
            status = errno;
        }
        (void)!write(reportFd >= 0 ? reportFd : report[1], &status, sizeof status);
        _exit(127);
    }
    close(report[1]);
    int status = 0;
    ssize_t read = 0;
    do
        read = ::read(report[0], &status, sizeof status);
    while (read < 0 && errno == EINTR);
    close(report[0]);
    if (read == sizeof status) {
        error = QStringLiteral("%1 : %2").arg(QString::fromLocal8Bit(engine_),
                                              QString::fromLocal8Bit(std::strerror(status)));
        return pid; // reaped by the caller like any engine that ended
    }
    return pid;
}

} // namespace tess
