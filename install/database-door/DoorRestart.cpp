#include "install/database-door/DoorRestart.h"

#include "common/net/HandedSockets.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace tess {

namespace {

bool IsLoopbackSide(int fd, quint16 port) {
    int type = 0;
    socklen_t typeSize = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) != 0 || type != SOCK_STREAM)
        return false;
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0)
        return false;
    if (bound.ss_family == AF_INET) {
        const auto* in4 = reinterpret_cast<const sockaddr_in*>(&bound);
        return ntohs(in4->sin_port) == port && ntohl(in4->sin_addr.s_addr) == INADDR_LOOPBACK;
    }
    if (bound.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&bound);
        return ntohs(in6->sin6_port) == port && IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    return false;
}

bool IsListening(int fd) {
    int listening = 0;
    socklen_t size = sizeof listening;
    return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening;
}

// Neither listening nor connected: the twin, bound and held. A connection the door accepted is
// connected (or, reset by its peer, no longer, and then no socket `listen` takes).
bool IsUnconnected(int fd) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 && errno == ENOTCONN;
}

void CloseAll(const std::vector<int>& descriptors) {
    for (int fd : descriptors)
        close(fd);
}

} // namespace

QList<int> DoorRestart::HeldSockets(quint16 port) {
    QList<int> held;
    QList<ino_t> seen;
    DIR* entries = opendir("/proc/self/fd");
    if (!entries)
        return held;
    const int own = dirfd(entries);
    while (const dirent* entry = readdir(entries)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        const int fd = static_cast<int>(number);
        if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == own ||
            !IsLoopbackSide(fd, port) || (!IsListening(fd) && !IsUnconnected(fd)))
            continue;
        // Each socket once, however many descriptors name it.
        struct stat socket {};
        if (fstat(fd, &socket) != 0 || seen.contains(socket.st_ino))
            continue;
        seen << socket.st_ino;
        held << fd;
    }
    closedir(entries);
    return held;
}

void DoorRestart::HoldSignals(bool held) {
    sigset_t chosen;
    sigemptyset(&chosen);
    for (int signal : {SIGHUP, SIGTERM, SIGINT})
        sigaddset(&chosen, signal);
    pthread_sigmask(held ? SIG_BLOCK : SIG_UNBLOCK, &chosen, nullptr);
}

bool DoorRestart::Replace(const QString& program, const QStringList& arguments, quint16 port,
                          QString& error) {
    const QByteArray path = program.toLocal8Bit();
    // Past the moves below the door cannot go on as it was: what can be told beforehand is.
    if (access(path.constData(), X_OK) != 0) {
        error =
            QStringLiteral("%1 : %2").arg(program, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Out of the way of the descriptors they are handed on first, then in their places. Every
    // copy is closed again on the way back: the door goes on with its own, and a later restart
    // finds each socket once.
    std::vector<int> moved;
    for (int fd : HeldSockets(port)) {
        const int high = fcntl(fd, F_DUPFD_CLOEXEC, 64);
        if (high < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            CloseAll(moved);
            return false;
        }
        moved.push_back(high);
    }
    // The twin is listened on last, once nothing else can fail on the way back: the new door
    // resets its connections, and a door that goes on as it was would leave them waiting.
    std::vector<int> handed;
    for (int fd : moved) {
        if (IsListening(fd) || listen(fd, 16) == 0)
            handed.push_back(fd);
        else
            close(fd); // no longer one to hand (a connection its peer reset meanwhile)
    }
    if (handed.empty()) {
        error = QStringLiteral("no socket of port %1 held").arg(port);
        return false;
    }
    std::vector<QByteArray> words;
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The signals stay held across the replacement (the mask goes over, pending signals too):
    // the new door takes them once its handlers stand, where the default action of a handled
    // signal, which a replacement brings back, would end it.
    HoldSignals(true);
    for (size_t i = 0; i < handed.size(); ++i)
        dup2(handed[i], HandedSockets::FirstDescriptor + static_cast<int>(i)); // no close-on-exec
    setenv("LISTEN_FDS", QByteArray::number(static_cast<int>(handed.size())).constData(), 1);
    setenv("LISTEN_PID", QByteArray::number(getpid()).constData(), 1);
    unsetenv("LISTEN_FDNAMES");
    execv(path.constData(), argv.data());
    // The descriptors the sockets took were the door's own: it cannot go on. Its end frees the
    // port, which the step that asked the restart sees and says.
    error = QStringLiteral("%1 : %2").arg(program, QString::fromLocal8Bit(std::strerror(errno)));
    const QByteArray line =
        "Porte de l'instance Firebird : redémarrage impossible, " + error.toLocal8Bit() + "\n";
    (void)!write(2, line.constData(), line.size());
    _exit(1);
}

} // namespace tess
