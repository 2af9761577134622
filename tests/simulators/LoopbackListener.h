#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

namespace tess::test {

// The listening side of a loopback peer: a server on 127.0.0.1 (any free port) that hands each
// accepted connection to its owner and keeps them, so that the peer can drop them all, stop
// listening (its port then refuses connections) and listen again on the same port, as a
// restarted program does. A connection is deleted once it has closed.
class LoopbackListener : public QObject {
    Q_OBJECT
public:
    explicit LoopbackListener(std::function<void(QTcpSocket*)> accepted, QObject* parent = nullptr);

    quint16 Port() const { return port_; }
    // Connections accepted so far, and those open now.
    int Connections() const { return connections_; }
    int OpenConnections() const;
    void DropConnections();
    void StopListening() { server_.close(); }
    bool ListenAgain();

private:
    QTcpServer server_;
    quint16 port_ = 0;
    int connections_ = 0;
    QList<QPointer<QTcpSocket>> sockets_;
};

} // namespace tess::test
