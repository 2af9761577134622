#include "tests/simulators/VideoServerSimulator.h"

namespace tess::test {

VideoServerSimulator::VideoServerSimulator(QObject* parent) : QObject(parent) {
    server_.listen(QHostAddress::LocalHost, 0);
    port_ = server_.serverPort();
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            sockets_.append(socket);
            connect(socket, &QTcpSocket::readyRead, this,
                    [this, socket] { received_ += socket->readAll(); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            if (!greeting.isEmpty()) {
                socket->write(greeting);
                socket->flush();
            }
        }
    });
}

bool VideoServerSimulator::ListenAgain() {
    return server_.isListening() || server_.listen(QHostAddress::LocalHost, port_);
}

int VideoServerSimulator::OpenConnections() const {
    int open = 0;
    for (const QPointer<QTcpSocket>& socket : sockets_)
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    return open;
}

void VideoServerSimulator::DropConnections() {
    for (const QPointer<QTcpSocket>& socket : sockets_)
        if (socket)
            socket->abort();
    sockets_.clear();
}

} // namespace tess::test
