/*
 * Plays the part of systemd's socket activation for the tests: it makes listening sockets, passes
 * them to a forked program from descriptor 3 on, and ends that program again. The caller keeps its
 * own copies of the sockets, since only the child moves descriptors about. The inode functions
 * then tell whether a process really holds a given socket, as one socket shows the same inode
 * through whichever descriptor it is reached.
 */
#include "tests/support/HandedStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tess::test {

int ListeningSocket(const char* address, quint16 port) {
    const bool v6 = std::strchr(address, ':') != nullptr;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_storage at{};
    socklen_t size = 0;
    bool parsed = false;
    if (v6) {
        // The option has to be set before bind; with it off, a socket on `::` also takes IPv4
        // clients.
        const int off = 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&at);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        parsed = ::inet_pton(AF_INET6, address, &in6->sin6_addr) == 1;
        size = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&at);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        parsed = ::inet_pton(AF_INET, address, &in4->sin_addr) == 1;
        size = sizeof *in4;
    }
    // The text is checked first: one that does not parse leaves the zeroed address, which bind
    // would take as every address of the computer.
    if (!parsed || ::bind(fd, reinterpret_cast<const sockaddr*>(&at), size) != 0 ||
        ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

pid_t StartHanded(const char* program, const QProcessEnvironment& environment,
                  const QStringList& arguments, const std::vector<int>& sockets) {
    std::vector<QByteArray> strings;
    for (const QString& variable : environment.toStringList())
        strings.push_back(variable.toLocal8Bit());
    strings.push_back("LISTEN_FDS=" + QByteArray::number(static_cast<int>(sockets.size())));
    // Ten digits leave room for the largest 32-bit unsigned number. They are overwritten in place
    // because the pid is known only after the fork.
    strings.push_back("LISTEN_PID=0000000000"); // filled in by the child
    // execve wants plain arrays ended by null. The pointers are taken once `strings` is complete
    // and point into its byte arrays, which must stay alive and unresized until then.
    std::vector<char*> envp;
    for (QByteArray& string : strings)
        envp.push_back(string.data());
    envp.push_back(nullptr);
    std::vector<QByteArray> argumentStrings{QByteArray(program)};
    for (const QString& argument : arguments)
        argumentStrings.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : argumentStrings)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    char* pidSlot = strings.back().data() + std::strlen("LISTEN_PID=");

    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // The signals as a service manager leaves them: none blocked, none ignored.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    // Out of the way first, then in place: no socket overwrites another.
    std::vector<int> moved;
    // Each copy lands at 100 or above, clear of the targets from 3 on. F_DUPFD and dup2 both leave
    // close-on-exec off, so the sockets outlive execve. With sockets 4 and 3, a direct dup2 of 4
    // onto 3 would lose the second one.
    for (int fd : sockets)
        moved.push_back(::fcntl(fd, F_DUPFD, 100));
    for (std::size_t i = 0; i < moved.size(); ++i) {
        ::dup2(moved[i], 3 + static_cast<int>(i));
        ::close(moved[i]);
    }
    const unsigned self = static_cast<unsigned>(::getpid());
    int digits = 0;
    for (unsigned rest = self; rest > 0; rest /= 10)
        ++digits;
    // Pid 1234 has 4 digits: the terminator goes to slot 4, then 4, 3, 2 and 1 are written from
    // slot 3 down to slot 0.
    pidSlot[digits] = '\0';
    for (unsigned rest = self; digits > 0; rest /= 10)
        pidSlot[--digits] = static_cast<char>('0' + rest % 10);
    ::execve(program, argv.data(), envp.data());
    ::_exit(127);
}

bool StopHanded(pid_t pid, int ms) {
    ::kill(pid, SIGTERM);
    QElapsedTimer elapsed;
    elapsed.start();
    bool ended = false;
    while (!ended && elapsed.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ::waitpid(pid, nullptr, WNOHANG);
        // Signal 0 only asks whether the pid exists. A child that has ended but is not yet reaped
        // still does, so waitpid has to come first.
        ended = ::kill(pid, 0) != 0;
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return ended;
}

unsigned long SocketInode(int fd) {
    struct stat info {};
    // 0 stands for a descriptor that cannot be examined.
    return ::fstat(fd, &info) == 0 ? static_cast<unsigned long>(info.st_ino) : 0;
}

std::vector<unsigned long> ListeningSocketInodes(pid_t pid) {
    // The kernel's listening sockets (state 0A) of this namespace, by inode (tenth column).
    std::vector<unsigned long> listening;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        // The table's first line is its heading, so the sockets start at 1.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            if (fields.size() > 9 && fields[3] == "0A")
                listening.push_back(fields[9].toULong());
        }
    }
    std::vector<unsigned long> held;
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    // QDir::System is the filter that lets in entries that are neither regular files nor folders,
    // as sockets are.
    for (const QString& name : descriptors.entryList(QDir::NoDotAndDotDot | QDir::System)) {
        char buffer[64] = {};
        const QByteArray path = QFile::encodeName(descriptors.filePath(name));
        const ssize_t size = ::readlink(path.constData(), buffer, sizeof buffer - 1);
        if (size <= 0)
            continue;
        const QByteArray text(buffer, size);
        if (!text.startsWith("socket:["))
            continue;
        // `socket:[12345]` has 14 characters, 8 before the number and 1 after it, so mid(8, 5)
        // gives 12345.
        const unsigned long inode = text.mid(8, text.size() - 9).toULong();
        for (unsigned long candidate : listening)
            if (candidate == inode)
                held.push_back(inode);
    }
    return held;
}

} // namespace tess::test
