#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpSocket>

namespace tess::test {

// The supervision gateway on the service's local command port, for the tests of the event
// records: a loopback client that sends "LOGIN FRONTAL" and then only reads, cutting what it
// receives into 10-byte event records.
class GatewaySimulator : public QObject {
    Q_OBJECT
public:
    static constexpr int RecordSize = 10;

    explicit GatewaySimulator(QObject* parent = nullptr);

    // Connects to the command port and sends the login; true once it is written.
    bool Login(quint16 port, int timeoutMs = 5000);
    void Disconnect();
    bool IsConnected() const;

    // The complete records received, in order, and the bytes of an incomplete one.
    const QList<QByteArray>& Records() const { return records_; }
    int PendingBytes() const { return static_cast<int>(unparsed_.size()); }
    void ClearRecords() { records_.clear(); }
    // Runs the event loop until `count` records have arrived (true) or the time is out.
    bool WaitForRecords(int count, int timeoutMs = 5000);
    // Sequence number of a record (bytes 8 and 9, big-endian) and its first 8 bytes.
    static int Sequence(const QByteArray& record);
    static QByteArray Body(const QByteArray& record) { return record.left(8); }

private:
    void OnReadyRead();

    QTcpSocket socket_;
    QByteArray unparsed_;
    QList<QByteArray> records_;
};

} // namespace tess::test
