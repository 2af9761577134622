#include "common/net/SocketDiagnostics.h"

#include <cstring>

#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tess {

namespace {

// Whether a datagram holds the end of a dump (its last message, or an error).
bool EndsTheDump(const QByteArray& datagram) {
    qsizetype offset = 0;
    while (datagram.size() - offset >= static_cast<qsizetype>(sizeof(nlmsghdr))) {
        nlmsghdr header;
        std::memcpy(&header, datagram.constData() + offset, sizeof header);
        if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR ||
            header.nlmsg_len < sizeof header)
            return true;
        offset += static_cast<qsizetype>(NLMSG_ALIGN(header.nlmsg_len));
    }
    return false;
}

} // namespace

SocketDiagnostics::SocketDiagnostics()
    : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}

SocketDiagnostics::~SocketDiagnostics() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool SocketDiagnostics::Send(const QByteArray& request) {
    if (fd_ < 0)
        return false;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(fd_, request.constData(), static_cast<size_t>(request.size()), 0,
                    reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) == request.size();
}

QByteArray SocketDiagnostics::Receive(int capacity) {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, AnswerWaitMs) != 1)
        return {};
    QByteArray datagram(capacity, Qt::Uninitialized);
    const ssize_t got = ::recv(fd_, datagram.data(), static_cast<size_t>(datagram.size()), 0);
    if (got <= 0)
        return {};
    datagram.truncate(static_cast<qsizetype>(got));
    return datagram;
}

QByteArray SocketDiagnostics::Ask(const QByteArray& request) {
    return Send(request) ? Receive(8192) : QByteArray();
}

QByteArray SocketDiagnostics::Dump(const QByteArray& request) {
    QByteArray answer;
    if (!Send(request))
        return answer;
    for (;;) {
        const QByteArray datagram = Receive(32768);
        if (datagram.isEmpty())
            return answer;
        answer += datagram;
        if (EndsTheDump(datagram))
            return answer;
    }
}

} // namespace tess
