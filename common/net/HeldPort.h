#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

class QTcpServer;

namespace tess {

class HandedSockets;

// A listening port a program holds for its whole life: once a server listens, its socket is
// never let go before another is bound, so that no other account of the machine can take the
// port in between and answer the program's clients. A restart of the program's work closes its
// connections and stops serving (`PacedAccept::SetRefusing`), never the socket.
//
// The port is held whole, on both address families: an address of every interface is listened
// on by one dual-stack socket (`[::]`, IPv6 only off: IPv4 clients reach it as IPv4-mapped
// peers), and the IPv4 loopback address has its IPv6 twin `[::1]` held beside it on the same
// port, bound and not listened on, so that a client given `localhost` is refused there at once
// and goes on to 127.0.0.1 rather than reaching a listener of another account. A socket the
// service manager handed for one family only (an IPv4 `0.0.0.0` socket) gets the other side
// bound beside it; a twin the manager handed listening is held and every connection to it reset
// at once. A side the machine does not have (no IPv6) is nobody's to take and is not held.
class HeldPort {
public:
    // Puts a bound, listening descriptor into the server (`QTcpServer::setSocketDescriptor`);
    // tests give one that fails.
    using Install = std::function<bool(QTcpServer& server, int descriptor)>;

    // Has `server` listen on `address`:`port` (0: any port), both sides of it. The socket it
    // listens on already when it is bound there; else the socket the service manager handed for
    // them (`HandedSockets`), or a new one bound and listening, the server's backlog kept, and
    // only once the other side is held too is the socket held before closed. False when the port
    // cannot be had, on either side: `error` says why, and the server keeps the sockets it held,
    // also when the new one could not be put in place.
    static bool Listen(QTcpServer& server, const QHostAddress& address, quint16 port,
                       QString& error);
    static bool Listen(QTcpServer& server, const QHostAddress& address, quint16 port,
                       QString& error, const Install& install);
    static bool Listen(QTcpServer& server, const QHostAddress& address, quint16 port,
                       QString& error, const Install& install, HandedSockets& handed);
    // Lets the port go, both sides: the server closed, and the other side it held with it.
    static void Release(QTcpServer& server);
    // True when the server listens on that address and port.
    static bool ListensOn(const QTcpServer& server, const QHostAddress& address, quint16 port);
    // The addresses held for `address`: itself (the dual-stack any address for an address of
    // every interface) and its other side when it has one.
    static QList<QHostAddress> Sides(const QHostAddress& address);
    // Who holds a side of `address`:`port`, in words (`PortHolderAccount`): for the log line of
    // a port that could not be had.
    static QString Holder(const QHostAddress& address, quint16 port);
};

} // namespace tess
