/*
 * Gives out listening sockets that were already open when the program started, each at most once.
 * OfThisProcess turns the environment into one list shared by the whole process, and Descriptors
 * only works out numbers, without looking at the sockets. That test comes later: Take and Left ask
 * the kernel about the descriptors still in the list.
 */
#include "common/net/HandedSockets.h"

#include <QStringList>

#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tess {

namespace {

// The address and port a listening TCP socket is bound to; false for any other descriptor.
bool ListeningEnd(int fd, QHostAddress& address, quint16& port) {
    int type = 0;
    int listening = 0;
    socklen_t size = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM)
        return false;
    // getsockopt overwrites size with the length it wrote, so it is set anew before the next call.
    size = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening)
        return false;
    sockaddr_storage bound{};
    size = sizeof bound;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0 ||
        (bound.ss_family != AF_INET && bound.ss_family != AF_INET6))
        return false;
    address.setAddress(reinterpret_cast<const sockaddr*>(&bound));
    port = ntohs(bound.ss_family == AF_INET
                     ? reinterpret_cast<const sockaddr_in*>(&bound)->sin_port
                     : reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
    return true;
}

// A whole decimal number, nothing else.
bool ReadNumber(const QByteArray& text, long long& number) {
    bool ok = false;
    number = text.toLongLong(&ok);
    // toLongLong also accepts a sign or a leading space, hence the test on the first character:
    // "+3" and " 3" are refused.
    return ok && !text.isEmpty() && text.at(0) >= '0' && text.at(0) <= '9';
}

} // namespace

HandedSockets& HandedSockets::OfThisProcess() {
    static HandedSockets handed([] {
        // Read before the loop below removes the variables. The static is initialised once, so
        // later calls get the same list, less what was taken.
        const QList<int> descriptors =
            Descriptors(qgetenv("LISTEN_PID"), qgetenv("LISTEN_FDS"), getpid());
        for (const char* name : {"LISTEN_PID", "LISTEN_FDS", "LISTEN_FDNAMES"})
            unsetenv(name);
        for (int fd : descriptors)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        return descriptors;
    }());
    return handed;
}

QList<int> HandedSockets::Descriptors(const QByteArray& listenPid, const QByteArray& listenFds,
                                      pid_t self) {
    long long pid = 0;
    long long count = 0;
    if (!ReadNumber(listenPid, pid) || pid != self || !ReadNumber(listenFds, count) || count <= 0)
        return {};
    // Far more than any unit hands: a count past it is not the manager's.
    constexpr long long MostHanded = 64;
    QList<int> descriptors;
    // A count of 2 gives descriptors 3 and 4; a count of 100 is cut to 64 and gives 3 to 66.
    for (long long fd = FirstDescriptor; fd < FirstDescriptor + std::min(count, MostHanded); ++fd)
        descriptors.append(static_cast<int>(fd));
    return descriptors;
}

HandedSockets::HandedSockets(QList<int> descriptors) : descriptors_(std::move(descriptors)) {}

int HandedSockets::Take(const QHostAddress& address, quint16 port) {
    for (qsizetype i = 0; i < descriptors_.size(); ++i) {
        QHostAddress bound;
        quint16 boundPort = 0;
        if (!ListeningEnd(descriptors_.at(i), bound, boundPort) || boundPort != port ||
            !bound.isEqual(address, QHostAddress::ConvertV4MappedToIPv4 |
                                        QHostAddress::ConvertUnspecifiedAddress))
            continue;
        // Out of the list, so that no second call returns it and Left no longer names it.
        return descriptors_.takeAt(i);
    }
    return -1;
}

QStringList HandedSockets::Left() const {
    QStringList left;
    for (int fd : descriptors_) {
        QHostAddress bound;
        quint16 port = 0;
        // A descriptor that is not a listening TCP socket stays in the list, unreported.
        if (ListeningEnd(fd, bound, port))
            left << QStringLiteral("%1:%2").arg(bound.toString()).arg(port);
    }
    return left;
}

} // namespace tess
