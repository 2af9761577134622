#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace tess::test {

// The video server that receives the gateway's alarm messages, on 127.0.0.1 (any free port):
// accepts connections, keeps what each one sent, can greet a connection with bytes of its own
// (the gateway must read and drop them) and can close its connections.
class VideoServerSimulator : public QObject {
    Q_OBJECT
public:
    explicit VideoServerSimulator(QObject* parent = nullptr);

    quint16 Port() const { return port_; }
    // Stops listening (attempts are then refused), and listens again on the same port.
    void StopListening() { server_.close(); }
    bool ListenAgain();
    // Connections accepted so far, and those open now.
    int Connections() const { return connections_; }
    int OpenConnections() const;
    // Everything received, over every connection.
    const QByteArray& Received() const { return received_; }
    void ClearReceived() { received_.clear(); }
    // Bytes written to each new connection as soon as it is accepted.
    QByteArray greeting;
    // Closes every open connection.
    void DropConnections();

private:
    QTcpServer server_;
    QList<QPointer<QTcpSocket>> sockets_;
    QByteArray received_;
    int connections_ = 0;
    quint16 port_ = 0;
};

} // namespace tess::test
