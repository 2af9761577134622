#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <optional>

class QTcpSocket;

namespace tess {

// The account that owns the other end of a TCP connection made on this machine, as the kernel
// tells it for that one socket: a socket-diagnostics request over netlink names the peer's
// socket by the connection's four ends (its local end is our peer's, its remote end is ours)
// and the kernel finds it in its connection hash, so the cost is the same whatever number of
// sockets the machine holds. Only an established socket answers: a peer gone before the
// lookup (closed, in TIME_WAIT or FIN_WAIT, its end taken by nobody) has no account.
class LoopbackPeerAccount {
public:
    struct Connection {
        QHostAddress peer;
        quint16 peerPort = 0;
        QHostAddress local;
        quint16 localPort = 0;
    };

    // The owner of the peer's socket of an accepted connection; nothing when the peer is not
    // on this machine or its socket is no longer established.
    static std::optional<uint> Find(const QTcpSocket& accepted);
    static std::optional<uint> Find(const Connection& connection);
    // Whether the peer's process has closed its end of a connection made on this computer (its
    // socket found in a closing state): a peer that ended the connection, not one that has not
    // taken it yet.
    static bool PeerEnded(const Connection& connection);

    // Whether the peer of an accepted connection is on this computer: its address is one of
    // the computer's own (the loopback range, an address of one of its interfaces), or the
    // kernel's table holds the peer's socket (in any state: a peer that half-closed its end is
    // still this computer's). Such a peer shares its address with every account of the
    // computer, whatever that address: only its account tells it apart.
    static bool IsOnThisComputer(const QTcpSocket& accepted);
    static bool IsOnThisComputer(const Connection& connection);
    // The same read of the kernel's answer, for the tests: true when it holds a socket whose
    // ends are exactly the connection's, seen from the peer, in any state.
    static bool AnswerHoldsPeer(const QByteArray& answer, const Connection& connection,
                                quint32 sequence);

    // The request the lookup sends for one address family (AF_INET or AF_INET6), and the
    // owner read from the kernel's answer to it: nothing unless the answer is one established
    // socket whose ends are exactly the connection's, seen from the peer. Tests give their own
    // answers.
    static QByteArray Request(const Connection& connection, int family, quint32 sequence);
    static std::optional<uint> ReadAnswer(const QByteArray& answer, const Connection& connection,
                                          quint32 sequence);
};

} // namespace tess
