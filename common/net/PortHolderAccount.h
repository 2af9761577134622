#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <optional>

namespace tess {

// The account holding a TCP port of this machine, as the kernel's socket table tells it: a
// listening socket on the port, or one bound to it and not listening (kernels since 6.7 list
// those), whose address takes what reaches `address` (the same address, or a wildcard of its
// family or a dual-stack IPv6 one; any address on the port when `address` is itself a
// wildcard). One socket-diagnostics dump over netlink per address family, the port filtered by
// the kernel: the cost follows the sockets listening on that port, not the machine's.
// For the log line of a port a program could not bind, and for a client that looks at who
// listens before it talks.
class PortHolderAccount {
public:
    // The holder's account; a listening socket wins over a bound one, the exact address over a
    // wildcard. Nothing when the table shows no such socket.
    static std::optional<uint> Find(const QHostAddress& address, quint16 port);
    // The holder in words for a log line: "nobody (65534)", or "compte inconnu".
    static QString Describe(std::optional<uint> holder);
    // Both: the holder of `address`:`port` in words.
    static QString Holder(const QHostAddress& address, quint16 port);

    // The dump request for one address family (AF_INET or AF_INET6) and set of socket states
    // (`Listening` or `BoundOnly`), and the holder read from the kernel's answer to it (its
    // datagrams one after another). Tests give their own answers.
    static constexpr quint32 Listening = 1U << 10; // TCP_LISTEN
    static constexpr quint32 BoundOnly = 1U << 13; // bound, neither listening nor connected
    static QByteArray Request(quint16 port, int family, quint32 states, quint32 sequence);
    struct Found {
        uint uid = 0;
        int rank = 0; // higher is a better match; 0: nothing
    };
    static Found ReadAnswer(const QByteArray& answer, const QHostAddress& address, quint16 port,
                            quint32 sequence);
};

} // namespace tess
