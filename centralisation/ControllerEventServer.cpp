#include "centralisation/ControllerEventServer.h"

#include "centralisation/TService_Tessaline.h"

#include <QTcpSocket>

namespace tess {

ControllerEventServer::ControllerEventServer(TService_Tessaline& service, QObject* parent)
    : QObject(parent), service_(service) {
    // Until the connection table is in place, connections are refused at once.
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->abort();
            socket->deleteLater();
        }
    });
}

ControllerEventServer::~ControllerEventServer() = default;

bool ControllerEventServer::Open(quint16 port) {
    return server_.listen(service_.Parameters().controllerAddress, port);
}

void ControllerEventServer::Close() {
    server_.close();
}

void ControllerEventServer::ResetConnections() {}

} // namespace tess
