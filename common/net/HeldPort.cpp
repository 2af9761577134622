#include "common/net/HeldPort.h"

#include "common/net/HandedSockets.h"

#include <QTcpServer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tess {

namespace {

QString SystemError() {
    return QString::fromLocal8Bit(strerror(errno));
}

} // namespace

bool HeldPort::ListensOn(const QTcpServer& server, const QHostAddress& address, quint16 port) {
    return server.isListening() && server.serverPort() == port &&
           server.serverAddress().isEqual(address, QHostAddress::ConvertV4MappedToIPv4 |
                                                       QHostAddress::ConvertUnspecifiedAddress);
}

bool HeldPort::Listen(QTcpServer& server, const QHostAddress& address, quint16 port,
                      QString& error) {
    return Listen(server, address, port, error, [](QTcpServer& into, int descriptor) {
        return into.setSocketDescriptor(descriptor);
    });
}

bool HeldPort::Listen(QTcpServer& server, const QHostAddress& address, quint16 port, QString& error,
                      const Install& install) {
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
            error = SystemError();
            return false;
        }
    }
    // The socket held stays open through a copy of its descriptor until the new one is in
    // place: a server that cannot take the new one takes the old one back, and the port is
    // never free for a moment.
    int kept = -1;
    if (server.isListening()) {
        kept = fcntl(static_cast<int>(server.socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        if (kept < 0) {
            error = SystemError();
            ::close(fd);
            return false;
        }
    }
    server.close();
    if (install(server, fd)) {
        if (kept >= 0)
            ::close(kept);
        return true;
    }
    error = server.errorString();
    if (error.isEmpty())
        error = QStringLiteral("the socket could not be put in place");
    ::close(fd);
    // The old one back. Should it not go back either, its copy stays open: the port stays
    // this program's, unserved, rather than free for another account.
    if (kept >= 0)
        server.setSocketDescriptor(kept);
    return false;
}

} // namespace tess
