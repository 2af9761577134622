/*
 * Accepts loopback connections on a free port and passes each socket to the given callback, after
 * counting it.
 */
#include "tests/simulators/LoopbackListener.h"

namespace tess::test {

LoopbackListener::LoopbackListener(std::function<void(QTcpSocket*)> accepted, QObject* parent)
    : QObject(parent) {
    server_.listen(QHostAddress::LocalHost, 0);
    // Kept so that ListenAgain() can reopen the same port.
    port_ = server_.serverPort();
    connect(&server_, &QTcpServer::newConnection, this, [this, accepted] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            sockets_.append(socket);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            accepted(socket);
        }
    });
}

int LoopbackListener::OpenConnections() const {
    int open = 0;
    // A closed socket lingers until deleteLater() runs, so both the pointer and the state are
    // checked.
    for (const QPointer<QTcpSocket>& socket : sockets_)
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    return open;
}

void LoopbackListener::DropConnections() {
    // abort() emits disconnected at once; looping over a copy keeps slots that run then from
    // disturbing the loop.
    const QList<QPointer<QTcpSocket>> sockets = sockets_;
    sockets_.clear();
    for (const QPointer<QTcpSocket>& socket : sockets)
        if (socket)
            socket->abort();
}

bool LoopbackListener::ListenAgain() {
    return server_.isListening() || server_.listen(QHostAddress::LocalHost, port_);
}

} // namespace tess::test
