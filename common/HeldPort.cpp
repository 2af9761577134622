#include "common/HeldPort.h"

#include "common/HandedSockets.h"

#include <QTcpServer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tess {

bool HeldPort::ListensOn(const QTcpServer& server, const QHostAddress& address, quint16 port) {
    return server.isListening() && server.serverPort() == port &&
           server.serverAddress().isEqual(address, QHostAddress::ConvertV4MappedToIPv4 |
                                                       QHostAddress::ConvertUnspecifiedAddress);
}

bool HeldPort::Listen(QTcpServer& server, const QHostAddress& address, quint16 port,
                      QString& error) {
    // Port 0 asks for any port: the one held will do.
    if (ListensOn(server, address, port != 0 ? port : server.serverPort()))
        return true;
    int fd = HandedSockets::OfThisProcess().Take(address, port);
    if (fd < 0) {
        // Bound and listening as the server itself would (address reuse, dual stack for Any),
        // then kept through a copy of its descriptor: the fresh server's own goes with it.
        QTcpServer fresh;
        fresh.setListenBacklogSize(server.listenBacklogSize());
        if (!fresh.listen(address, port)) {
            error = fresh.errorString();
            return false;
        }
        fd = fcntl(static_cast<int>(fresh.socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            error = QString::fromLocal8Bit(strerror(errno));
            return false;
        }
    }
    // Only now is the socket held before let go: the new one is bound already.
    server.close();
    if (!server.setSocketDescriptor(fd)) {
        error = server.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace tess
