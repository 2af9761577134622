#pragma once

#include <QHostAddress>
#include <QString>

class QTcpSocket;

namespace tess {

// A peer's address as the suite's servers read, log and compare it. Their ports are dual-stack
// (`HeldPort`): an IPv4 client comes as an IPv4-mapped IPv6 address (::ffff:a.b.c.d), which is
// read as the IPv4 address it carries, so that allowed lists, throttles, bounds and log lines
// see the same dotted text as before; an IPv6 client keeps its IPv6 form.
class PeerAddress {
public:
    static QHostAddress Plain(const QHostAddress& address);
    static QString Text(const QHostAddress& address);
    static QString Text(const QTcpSocket& socket);
};

} // namespace tess
