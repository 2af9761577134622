#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QTcpServer>

#include <atomic>

class QTcpSocket;

namespace tess {

// `ServerSocket_Tessaline`: the transport of the local command port. It accepts connections
// from "127.0.0.1" only (any other peer is closed at once, without a log line), gives each
// connection a number (the socket handle of the protocol: never 0, never reused), hands each
// read to `DataReceived` as one piece and keeps the gateway's connection number. What the data
// means is the service's (`TService_Tessaline::ServerSocket_TessalineClientRead`).
//
// Writes never block and never pile up without end: a write that would push a connection's
// unsent bytes past the write limit (a gateway that reads no more) is dropped, as a full
// non-blocking send drops it, and reported once as a send error until a write goes through
// again.
class LocalCommandPort : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 DefaultWriteLimit = 1024 * 1024;

    explicit LocalCommandPort(QObject* parent = nullptr);
    ~LocalCommandPort() override;

    // Listens from now until the object goes; false when the port cannot be had.
    bool Listen(const QHostAddress& address, quint16 port);
    bool IsListening() const { return server_.isListening(); }
    quint16 Port() const { return server_.serverPort(); }
    QString ErrorString() const { return server_.errorString(); }

    // True for the peer text "127.0.0.1" only.
    static bool IsLocalPeer(const QHostAddress& peer);

    // `SendToLocalClient`: writes the bytes on the connection with that number; nothing when
    // there is none. Safe from any thread (the write happens on the port's thread).
    void SendToLocalClient(const QByteArray& bytes, int connectionId);

    // The connection that last sent the gateway login, 0 when none.
    int GatewayConnection() const { return gateway_.load(); }
    void SetGatewayConnection(int connectionId) { gateway_.store(connectionId); }

    // The most unsent bytes a connection may hold (tests lower it).
    void SetWriteLimit(qint64 bytes) { writeLimit_ = bytes; }
    qint64 WriteLimit() const { return writeLimit_; }
    // Writes dropped by the limit since the port was made.
    int DroppedWrites() const { return dropped_; }

    int ConnectionCount() const { return static_cast<int>(sockets_.size()); }

signals:
    void DataReceived(const QByteArray& data, int connectionId);
    void ClientDisconnected(int connectionId);
    void ClientError(int connectionId, int textNumber);

private:
    void Accept();
    void Write(const QByteArray& bytes, int connectionId);

    QTcpServer server_;
    QHash<int, QTcpSocket*> sockets_;
    int lastConnection_ = 0;
    qint64 writeLimit_ = DefaultWriteLimit;
    int dropped_ = 0;
    // Connections whose dropping was reported and that took no write since.
    QSet<int> dropping_;
    std::atomic<int> gateway_{0};
};

} // namespace tess
