#include "install/database-door/DoorRestart.h"

#include "common/net/HandedSockets.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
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

} // namespace

QList<int> DoorRestart::HeldSockets(quint16 port) {
    QList<int> held;
    DIR* entries = opendir("/proc/self/fd");
    if (!entries)
        return held;
    const int own = dirfd(entries);
    while (const dirent* entry = readdir(entries)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && fd > 2 && fd != own &&
            IsLoopbackSide(static_cast<int>(fd), port))
            held << static_cast<int>(fd);
    }
    closedir(entries);
    return held;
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
    const QList<int> held = HeldSockets(port);
    // Out of the way of the descriptors they are handed on first, then in their places.
    std::vector<int> moved;
    for (int fd : held) {
        if (!IsListening(fd) && listen(fd, 16) != 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        const int high = fcntl(fd, F_DUPFD_CLOEXEC, 64);
        if (high < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            for (int done : moved)
                close(done);
            return false;
        }
        moved.push_back(high);
    }
    if (moved.empty()) {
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
    for (size_t i = 0; i < moved.size(); ++i)
        dup2(moved[i], HandedSockets::FirstDescriptor + static_cast<int>(i)); // no close-on-exec
    setenv("LISTEN_FDS", QByteArray::number(static_cast<int>(moved.size())).constData(), 1);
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
