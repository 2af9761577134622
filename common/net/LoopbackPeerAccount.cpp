#include "common/net/LoopbackPeerAccount.h"

#include "common/net/SocketDiagnostics.h"

#include <QNetworkInterface>
#include <QTcpSocket>

#include <algorithm>
#include <atomic>
#include <cstring>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tess {

namespace {

// An address in the 16 bytes of the request: IPv4 in the first four, IPv6 (IPv4 as mapped)
// in all of them.
bool PutAddress(const QHostAddress& address, int family, __be32 (&words)[4]) {
    std::memset(words, 0, sizeof words);
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (family == AF_INET) {
        if (!isV4)
            return false;
        words[0] = htonl(v4);
        return true;
    }
    if (isV4) {
        // ::ffff:a.b.c.d
        words[2] = htonl(0xFFFF);
        words[3] = htonl(v4);
        return true;
    }
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    std::memcpy(words, v6.c, 16);
    return true;
}

bool SameAddress(const QHostAddress& a, const QHostAddress& b) {
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

// The family to ask in: IPv4 when both ends have an IPv4 form (the kernel finds an IPv6
// socket on mapped addresses there too), else IPv6.
int FamilyOf(const LoopbackPeerAccount::Connection& connection) {
    bool peerV4 = false;
    bool localV4 = false;
    connection.peer.toIPv4Address(&peerV4);
    connection.local.toIPv4Address(&localV4);
    return peerV4 && localV4 ? AF_INET : AF_INET6;
}

} // namespace

std::optional<uint> LoopbackPeerAccount::Find(const QTcpSocket& accepted) {
    return Find(Connection{accepted.peerAddress(), accepted.peerPort(), accepted.localAddress(),
                           accepted.localPort()});
}

QByteArray LoopbackPeerAccount::Request(const Connection& connection, int family,
                                        quint32 sequence) {
    // The peer's socket: its local end is the connection's peer end, its remote end ours.
    SocketDiagnostics::Request message = SocketDiagnostics::TcpRequest(
        family, 1U << TCP_ESTABLISHED, connection.peerPort, connection.localPort, sequence, false);
    inet_diag_sockid& id = message.request.id;
    if (!PutAddress(connection.peer, family, id.idiag_src) ||
        !PutAddress(connection.local, family, id.idiag_dst))
        return {};
    return SocketDiagnostics::Bytes(message);
}

namespace {

// The one socket of the kernel's answer whose four ends are the connection's, seen from the
// peer; nothing otherwise (an error: no such socket).
std::optional<inet_diag_msg> PeerSocket(const QByteArray& answer,
                                        const LoopbackPeerAccount::Connection& connection,
                                        quint32 sequence) {
    // The first socket message of the answer decides.
    std::optional<inet_diag_msg> found;
    SocketDiagnostics::ForEachSocket(
        answer, sequence, [&](const SocketDiagnostics::SocketMessage& message) {
            const inet_diag_msg& socket = message.socket;
            const inet_diag_sockid& id = socket.id;
            if ((socket.idiag_family == AF_INET || socket.idiag_family == AF_INET6) &&
                ntohs(id.idiag_sport) == connection.peerPort &&
                ntohs(id.idiag_dport) == connection.localPort &&
                SameAddress(SocketDiagnostics::AddressOf(id.idiag_src, socket.idiag_family),
                            connection.peer) &&
                SameAddress(SocketDiagnostics::AddressOf(id.idiag_dst, socket.idiag_family),
                            connection.local))
                found = socket;
            return false;
        });
    return found;
}

QByteArray Ask(const LoopbackPeerAccount::Connection& connection, quint32& sequence) {
    static std::atomic<quint32> lastSequence{0};
    sequence = ++lastSequence;
    const QByteArray request =
        LoopbackPeerAccount::Request(connection, FamilyOf(connection), sequence);
    if (request.isEmpty())
        return {};
    SocketDiagnostics diagnostics;
    return diagnostics.Ask(request);
}

bool IsOwnAddress(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    const QHostAddress plain = isV4 ? QHostAddress(v4) : address;
    if (plain.isLoopback())
        return true;
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    return std::any_of(own.begin(), own.end(),
                       [&](const QHostAddress& mine) { return SameAddress(mine, plain); });
}

} // namespace

std::optional<uint> LoopbackPeerAccount::ReadAnswer(const QByteArray& answer,
                                                    const Connection& connection,
                                                    quint32 sequence) {
    const std::optional<inet_diag_msg> socket = PeerSocket(answer, connection, sequence);
    // The kernel's exact lookup also finds time-wait and listening sockets on those ends:
    // only the established socket whose four ends are the peer's is an answer.
    if (!socket || socket->idiag_state != TCP_ESTABLISHED)
        return std::nullopt;
    // A socket its process has closed (inode 0) is nobody we know, never root.
    if (socket->idiag_inode == 0)
        return std::nullopt;
    return socket->idiag_uid;
}

std::optional<uint> LoopbackPeerAccount::Find(const Connection& connection) {
    quint32 sequence = 0;
    const QByteArray answer = Ask(connection, sequence);
    return ReadAnswer(answer, connection, sequence);
}

bool LoopbackPeerAccount::PeerEnded(const Connection& connection) {
    quint32 sequence = 0;
    const QByteArray answer = Ask(connection, sequence);
    const std::optional<inet_diag_msg> socket = PeerSocket(answer, connection, sequence);
    if (!socket)
        return false;
    switch (socket->idiag_state) {
    case TCP_FIN_WAIT1:
    case TCP_FIN_WAIT2:
    case TCP_TIME_WAIT:
    case TCP_CLOSING:
    case TCP_LAST_ACK:
    case TCP_CLOSE:
        return true;
    default:
        return false;
    }
}

bool LoopbackPeerAccount::AnswerHoldsPeer(const QByteArray& answer, const Connection& connection,
                                          quint32 sequence) {
    return PeerSocket(answer, connection, sequence).has_value();
}

bool LoopbackPeerAccount::IsOnThisComputer(const QTcpSocket& accepted) {
    return IsOnThisComputer(Connection{accepted.peerAddress(), accepted.peerPort(),
                                       accepted.localAddress(), accepted.localPort()});
}

bool LoopbackPeerAccount::IsOnThisComputer(const Connection& connection) {
    if (IsOwnAddress(connection.peer))
        return true;
    quint32 sequence = 0;
    const QByteArray answer = Ask(connection, sequence);
    return AnswerHoldsPeer(answer, connection, sequence);
}

} // namespace tess
