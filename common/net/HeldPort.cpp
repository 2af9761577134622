#include "common/net/HeldPort.h"

#include "common/net/HandedSockets.h"
#include "common/net/PacedAccept.h"
#include "common/net/PortHolderAccount.h"

#include <QTcpServer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tess {

namespace {

const QString SideName = QStringLiteral("tess::HeldPort other side");

QString SystemError() {
    return QString::fromLocal8Bit(strerror(errno));
}

bool IsAnyAddress(const QHostAddress& address) {
    return address.isEqual(QHostAddress(QHostAddress::Any),
                           QHostAddress::ConvertUnspecifiedAddress);
}

// The address the server itself listens on: one dual-stack socket for every interface.
QHostAddress ListenAddress(const QHostAddress& address) {
    return IsAnyAddress(address) ? QHostAddress(QHostAddress::Any) : address;
}

// The side of the port a listening socket leaves to others, if any: the IPv6 any address beside
// an IPv4 one (IPv6 only), the IPv4 any address beside an IPv6-only one, each loopback address
// beside the other. Nothing for a dual-stack socket, which takes both.
bool OtherSide(int fd, QHostAddress& side) {
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0)
        return false;
    const QHostAddress address(reinterpret_cast<const sockaddr*>(&bound));
    if (bound.ss_family == AF_INET6) {
        int v6Only = 0;
        size = sizeof v6Only;
        getsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, &size);
        if (address == QHostAddress(QHostAddress::AnyIPv6)) {
            if (!v6Only)
                return false;
            side = QHostAddress(QHostAddress::AnyIPv4);
            return true;
        }
        if (address == QHostAddress(QHostAddress::LocalHostIPv6)) {
            side = QHostAddress(QHostAddress::LocalHost);
            return true;
        }
        return false;
    }
    if (address == QHostAddress(QHostAddress::AnyIPv4)) {
        side = QHostAddress(QHostAddress::AnyIPv6);
        return true;
    }
    if (address == QHostAddress(QHostAddress::LocalHost)) {
        side = QHostAddress(QHostAddress::LocalHostIPv6);
        return true;
    }
    return false;
}

// The other side of a held port, a child of its server, gone with it: a socket bound and not
// listened on (no address reuse, so that no other socket can share it), or a listening one the
// service manager handed, whose every connection is reset at once.
class Side : public QObject {
public:
    explicit Side(int fd) : fd_(fd) { setObjectName(SideName); }
    ~Side() override {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Side(const Side&) = delete;
    Side& operator=(const Side&) = delete;

    // The handed socket is served by a server that refuses everything.
    bool Refuse(QString& error) {
        refusing_ = std::make_unique<QTcpServer>();
        if (!refusing_->setSocketDescriptor(fd_)) {
            error = refusing_->errorString();
            refusing_.reset();
            return false;
        }
        fd_ = -1;
        pacing_ = std::make_unique<PacedAccept>(*refusing_, [](QTcpSocket*) {});
        pacing_->SetRefusing(true);
        return true;
    }

private:
    int fd_;
    std::unique_ptr<QTcpServer> refusing_;
    std::unique_ptr<PacedAccept> pacing_;
};

// Holds `side`:`port`: the socket handed for it, else one bound here. Null with `error` empty
// when the machine has no such side (no IPv6, no IPv6 loopback): nobody can take it either.
std::unique_ptr<Side> HoldSide(const QHostAddress& side, quint16 port, HandedSockets& handed,
                               QString& error) {
    const int handedFd = handed.Take(side, port);
    if (handedFd >= 0) {
        auto held = std::make_unique<Side>(handedFd);
        if (!held->Refuse(error))
            return nullptr;
        return held;
    }
    const bool v6 = side.protocol() == QAbstractSocket::IPv6Protocol;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (errno != EAFNOSUPPORT)
            error = SystemError();
        return nullptr;
    }
    auto held = std::make_unique<Side>(fd);
    sockaddr_storage at{};
    socklen_t size = 0;
    if (v6) {
        const int on = 1;
        if (setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0) {
            error = SystemError();
            return nullptr;
        }
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&at);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR address = side.toIPv6Address();
        std::memcpy(&in6->sin6_addr, address.c, sizeof address.c);
        size = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&at);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        in4->sin_addr.s_addr = htonl(side.toIPv4Address());
        size = sizeof *in4;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&at), size) != 0) {
        // No such address on this machine (IPv6 off on the loopback): nobody binds it either.
        if (errno != EADDRNOTAVAIL)
            error = QStringLiteral("%1 : %2").arg(side.toString(), SystemError());
        return nullptr;
    }
    return held;
}

Side* HeldSide(QTcpServer& server) {
    return static_cast<Side*>(server.findChild<QObject*>(SideName, Qt::FindDirectChildrenOnly));
}

} // namespace

void HeldPort::Release(QTcpServer& server) {
    server.close();
    delete HeldSide(server);
}

bool HeldPort::ListensOn(const QTcpServer& server, const QHostAddress& address, quint16 port) {
    return server.isListening() && server.serverPort() == port &&
           server.serverAddress().isEqual(address, QHostAddress::ConvertV4MappedToIPv4 |
                                                       QHostAddress::ConvertUnspecifiedAddress);
}

QList<QHostAddress> HeldPort::Sides(const QHostAddress& address) {
    if (IsAnyAddress(address))
        return {QHostAddress(QHostAddress::Any)};
    if (address == QHostAddress(QHostAddress::LocalHost))
        return {address, QHostAddress(QHostAddress::LocalHostIPv6)};
    if (address == QHostAddress(QHostAddress::LocalHostIPv6))
        return {address, QHostAddress(QHostAddress::LocalHost)};
    return {address};
}

QString HeldPort::Holder(const QHostAddress& address, quint16 port) {
    std::optional<uint> holder;
    for (const QHostAddress& side : Sides(address))
        if ((holder = PortHolderAccount::Find(side, port)))
            break;
    return PortHolderAccount::Describe(holder);
}

bool HeldPort::Listen(QTcpServer& server, const QHostAddress& address, quint16 port,
                      QString& error) {
    return Listen(server, address, port, error, [](QTcpServer& into, int descriptor) {
        return into.setSocketDescriptor(descriptor);
    });
}

bool HeldPort::Listen(QTcpServer& server, const QHostAddress& address, quint16 port, QString& error,
                      const Install& install) {
    return Listen(server, address, port, error, install, HandedSockets::OfThisProcess());
}

bool HeldPort::Listen(QTcpServer& server, const QHostAddress& address, quint16 port, QString& error,
                      const Install& install, HandedSockets& handed) {
    // Port 0 asks for any port: the one held will do.
    if (ListensOn(server, address, port != 0 ? port : server.serverPort()))
        return true;
    int fd = handed.Take(ListenAddress(address), port);
    if (fd < 0) {
        // Bound and listening as the server itself would (address reuse, dual stack for any
        // address), then kept through a copy of its descriptor: the fresh server's own goes
        // with it.
        QTcpServer fresh;
        fresh.setListenBacklogSize(server.listenBacklogSize());
        if (!fresh.listen(ListenAddress(address), port)) {
            error = fresh.errorString();
            return false;
        }
        fd = fcntl(static_cast<int>(fresh.socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            error = SystemError();
            return false;
        }
    }
    // The other side of the new port, held before anything else changes: a port another
    // account holds on either side is no port for this program.
    std::unique_ptr<Side> side;
    QHostAddress other;
    if (OtherSide(fd, other)) {
        sockaddr_storage bound{};
        socklen_t size = sizeof bound;
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
        const quint16 boundPort = ntohs(
            bound.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in*>(&bound)->sin_port
                                       : reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
        QString sideError;
        side = HoldSide(other, boundPort, handed, sideError);
        if (!sideError.isEmpty()) {
            error = sideError;
            ::close(fd);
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
        // The old port's other side goes with it, the new one's takes its place.
        delete HeldSide(server);
        if (side)
            side.release()->setParent(&server);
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
