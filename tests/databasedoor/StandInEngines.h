#pragma once

// The stand-in engines of the door's drains: the engine program the door starts, which tells
// whether an engine of the old lock table still lives when it starts, and engines the door did
// not start, working on the lock folder as the door's do.
#include "install/database-door/InstanceEngines.h"
#include "tests/databasedoor/LoopbackLine.h"
#include "tests/support/WaitFor.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tess::test {

// Whether process `pid` lives as a stand-in engine of `lock` (a zombie has no environment left,
// and a pid that went to another process since names no such folder).
inline bool Lives(pid_t pid, const QString& lock) {
    QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
    return environment.open(QIODevice::ReadOnly) &&
           environment.readAll().split('\0').contains("FIREBIRD_LOCK=" + QFile::encodeName(lock));
}

// A stand-in engine that the door did not start, working on `lock` as the door's engines do
// (its working folder, FIREBIRD_LOCK): a child of this process, as the engines of a door that ran
// before in the same process (a restart in place) are, or, `stranger`, a child of no process of
// the test, as the engines of a door killed or stopped by TERM are. Its pid is added to
// `pids`, the list the stand-in engines look at; -1 when it could not be started.
inline pid_t StandInEngine(const QString& lock, const QString& pids, bool stranger,
                           bool deafToTerm) {
    const QByteArray folder = QFile::encodeName(lock);
    const QByteArray variable = "FIREBIRD_LOCK=" + folder;
    const QByteArray body = QByteArray(deafToTerm ? "trap '' TERM; " : "") + "exec sleep 60";
    char shell[] = "/bin/sh";
    char dash[] = "-c";
    char* argv[] = {shell, dash, const_cast<char*>(body.constData()), nullptr};
    char path[] = "PATH=/usr/bin:/bin";
    char* envp[] = {path, const_cast<char*>(variable.constData()), nullptr};
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        // A stranger's intermediate process ends at once: its child belongs to no process of the
        // test.
        if (stranger) {
            setsid();
            if (fork() != 0)
                _exit(0);
        }
        // Told only once in the folder: the test then changes the folder under an engine that
        // works on the old one, never before the engine has reached it.
        if (chdir(folder.constData()) == 0) {
            const pid_t engine = getpid();
            (void)!write(report[1], &engine, sizeof engine);
            syscall(SYS_close_range, 3, ~0U, 0);
            execve(argv[0], argv, envp);
        }
        _exit(127);
    }
    ::close(report[1]);
    pid_t engine = -1;
    if (::read(report[0], &engine, sizeof engine) != sizeof engine)
        engine = -1;
    if (stranger)
        waitpid(child, nullptr, 0);
    ::close(report[0]);
    // Its environment is the engine's once it runs the engine's program.
    if (engine > 0)
        WaitFor([&] { return Lives(engine, lock); }, 5000);
    QFile list(pids);
    if (engine > 0 && list.open(QIODevice::Append))
        list.write(QByteArray::number(engine) + "\n");
    return engine;
}

// The stand-in engine of the drains: it answers "engine:<line>:alone" when no process of the
// list `old.pids` lives (the engines of the old lock table), else "engine:<line>:beside"; a
// connection that says "held" keeps its engine, whose pid joins the list, until it is ended; one
// that says "die:<signal>" has its engine end on that signal.
inline QByteArray DrainEngine(const QString& state, bool deafToTerm) {
    const QByteArray pids = QFile::encodeName(state + "/old.pids");
    const QByteArray lock = QFile::encodeName(state + "/lock");
    // A process of the list counts while it is a stand-in of this lock folder (its pid, once
    // ended, may go to any other process).
    return QByteArray(deafToTerm ? "trap '' TERM; " : "") +
           "ulimit -c 0; read line; seen=alone; for p in $(cat " + pids +
           " 2>/dev/null); do tr '\\0' '\\n' </proc/$p/environ 2>/dev/null | grep -qx "
           "'FIREBIRD_LOCK=" +
           lock + "' && seen=beside; done; case \"$line\" in held) echo $$ >>" + pids +
           "; echo \"engine:$line:$seen\" >&0; exec sleep 60 >/dev/null 2>&1 ;; die:*) kill "
           "-\"${line#die:}\" $$ ;; esac; echo \"engine:$line:$seen\" >&0; sleep 0.1";
}

// Ends every stand-in engine of `lock`, whoever started it (this process's children among them,
// reaped), and waits until none is left: found by their lock folder, never by a pid that may
// have gone to another process since.
inline bool EndStandIns(const QString& lock) {
    const InstanceEngines engines(lock);
    return WaitFor([&] {
        const QList<InstanceEngines::Engine> left = engines.Find();
        InstanceEngines::Signal(left, SIGKILL);
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        return left.isEmpty();
    });
}

// Connects and says "held": its engine answers and stays. The connection, -1 on failure.
inline int HoldOne(quint16 port) {
    const int held = ConnectLoopback(port);
    if (held < 0)
        return -1;
    (void)!::send(held, "held\n", 5, MSG_NOSIGNAL);
    QByteArray answer;
    const bool answered = WaitFor([&] {
        char buffer[64];
        const ssize_t got = ::recv(held, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0)
            answer.append(buffer, got);
        return answer.endsWith('\n');
    });
    if (!answered) {
        ::close(held);
        return -1;
    }
    return held;
}

// Whether the far end closed `fd` (waited for a few seconds).
inline bool Closed(int fd) {
    return WaitFor([&] {
        char rest[64];
        const ssize_t got = ::recv(fd, rest, sizeof rest, MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno != EAGAIN);
    });
}

} // namespace tess::test
