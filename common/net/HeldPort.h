#pragma once

#include <QHostAddress>
#include <QString>

#include <functional>

class QTcpServer;

namespace tess {

// A listening port a program holds for its whole life: once a server listens, its socket is
// never let go before another is bound, so that no other account of the machine can take the
// port in between and answer the program's clients. A restart of the program's work closes its
// connections and stops serving (`PacedAccept::SetRefusing`), never the socket.
class HeldPort {
public:
    // Puts a bound, listening descriptor into the server (`QTcpServer::setSocketDescriptor`);
    // tests give one that fails.
    using Install = std::function<bool(QTcpServer& server, int descriptor)>;

    // Has `server` listen on `address`:`port` (0: any port). The socket it listens on already
    // when it is bound there; else the socket the service manager handed for them
    // (`HandedSockets`), or a new one bound and listening, the server's backlog kept, and only then
    // is the socket held before closed. False when the port cannot be had: `error` says why, and
    // the server keeps the socket it held, also when the new one could not be put in place.
    static bool Listen(QTcpServer& server, const QHostAddress& address, quint16 port,
                       QString& error);
    static bool Listen(QTcpServer& server, const QHostAddress& address, quint16 port,
                       QString& error, const Install& install);
    // True when the server listens on that address and port.
    static bool ListensOn(const QTcpServer& server, const QHostAddress& address, quint16 port);
};

} // namespace tess
