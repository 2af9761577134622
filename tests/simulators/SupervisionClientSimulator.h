#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpSocket>

namespace tess::test {

// A supervision client of the gateway on loopback: connects to its server port (from
// 127.0.0.1, or from another 127.0.0.N address to play a second machine), sends what a test
// gives it, and keeps every read as it came, so that a test sees both the records and how they
// were cut.
class SupervisionClientSimulator : public QObject {
    Q_OBJECT
public:
    explicit SupervisionClientSimulator(QObject* parent = nullptr);

    // Connects (from `localAddress` when given); true once connected, even when the gateway
    // closed the connection again at once.
    bool Connect(quint16 port, const QHostAddress& localAddress = QHostAddress(),
                 int timeoutMs = 5000);
    void Disconnect();
    bool IsConnected() const;
    // True once the gateway closed the connection (or it failed).
    bool WaitForClose(int timeoutMs = 5000);
    void Send(const QByteArray& bytes);

    // Each read as it arrived, and all of them joined.
    const QList<QByteArray>& Reads() const { return reads_; }
    QByteArray Received() const;
    // The received bytes cut into 10-byte records.
    QList<QByteArray> Records() const;
    bool WaitForRecords(int count, int timeoutMs = 5000);

private:
    QTcpSocket socket_;
    QList<QByteArray> reads_;
    bool connected_ = false;
};

} // namespace tess::test
