#pragma once

#include "tests/support/WaitFor.h"

#include <QByteArray>

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tess::test {

// A connection to 127.0.0.1:`port`; -1 when it is refused.
inline int ConnectLoopback(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `line` and a line end on `fd` (nothing when empty), then reads, the event loop running
// meanwhile, until the far end closes, a line came back or `ms` pass; `fd` is closed.
inline QByteArray ExchangeLine(int fd, const QByteArray& line, int ms) {
    if (!line.isEmpty())
        (void)!::send(fd, (line + "\n").constData(), line.size() + 1, MSG_NOSIGNAL);
    QByteArray answer;
    WaitFor(
        [&] {
            char buffer[256];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0)
                answer.append(buffer, got);
            return got == 0 || (got < 0 && errno != EAGAIN) || answer.endsWith('\n');
        },
        ms);
    ::close(fd);
    return answer;
}

} // namespace tess::test
