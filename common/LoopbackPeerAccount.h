#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <functional>
#include <optional>

class QTcpSocket;

namespace tess {

// The account that owns the other end of a TCP connection made on this machine. The kernel
// lists every TCP socket with its owner in /proc/net/tcp and /proc/net/tcp6: the peer's socket
// is the one whose local end is the connection's peer end and whose remote end is ours.
class LoopbackPeerAccount {
public:
    struct Connection {
        QHostAddress peer;
        quint16 peerPort = 0;
        QHostAddress local;
        quint16 localPort = 0;
    };

    // The owner of the peer's socket of an accepted connection; nothing when the peer is not
    // on this machine or its socket is already gone.
    static std::optional<uint> Find(const QTcpSocket& accepted);
    static std::optional<uint> Find(const Connection& connection);
    // The same search in the text of one such table (tests give their own).
    static std::optional<uint> FindInTable(const QByteArray& table, const Connection& connection);

    // Who a peer is, for the bounds a server keeps per peer: the account ("compte <number>")
    // of a peer on a loopback address, whose address every local account shares, else its
    // address. `lookup` stands for `Find` (tests).
    using Lookup = std::function<std::optional<uint>(const QTcpSocket&)>;
    static QString PeerKey(const QTcpSocket& accepted, const Lookup& lookup = {});
};

} // namespace tess
