/*
 * Plays a client through one socket whose signals fill reads_ and connected_. The waiting methods
 * poll that state, and Received and Records are rebuilt from reads_ on each call. Reads pile up
 * over reconnections, as nothing here clears them.
 */
#include "tests/simulators/SupervisionClientSimulator.h"

#include "tests/simulators/CommandPortStandIn.h"

namespace tess::test {

namespace {
const int RecordSize = 10;
}

SupervisionClientSimulator::SupervisionClientSimulator(QObject* parent) : QObject(parent) {
    // One entry per signal keeps the cuts visible: two records arriving together make one 20-byte
    // read.
    connect(&socket_, &QTcpSocket::readyRead, this, [this] { reads_.append(socket_.readAll()); });
    connect(&socket_, &QTcpSocket::connected, this, [this] { connected_ = true; });
}

bool SupervisionClientSimulator::Connect(quint16 port, const QHostAddress& localAddress,
                                         int timeoutMs) {
    // The local address must be bound before connecting; port 0 lets the system choose the local
    // port.
    if (!localAddress.isNull() && !socket_.bind(localAddress, 0))
        return false;
    // Cleared first, so that an earlier connection does not count as this one.
    connected_ = false;
    socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    return WaitUntil([this] { return connected_; }, timeoutMs);
}

void SupervisionClientSimulator::Disconnect() {
    socket_.abort();
}

bool SupervisionClientSimulator::IsConnected() const {
    return socket_.state() == QAbstractSocket::ConnectedState;
}

bool SupervisionClientSimulator::WaitForClose(int timeoutMs) {
    return WaitUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; },
                     timeoutMs);
}

void SupervisionClientSimulator::Send(const QByteArray& bytes) {
    socket_.write(bytes);
    socket_.flush();
}

QByteArray SupervisionClientSimulator::Received() const {
    QByteArray all;
    for (const QByteArray& read : reads_)
        all += read;
    return all;
}

QList<QByteArray> SupervisionClientSimulator::Records() const {
    const QByteArray all = Received();
    QList<QByteArray> records;
    // An incomplete record at the end is left out: 25 bytes give 2 records.
    for (qsizetype at = 0; at + RecordSize <= all.size(); at += RecordSize)
        records.append(all.mid(at, RecordSize));
    return records;
}

bool SupervisionClientSimulator::WaitForRecords(int count, int timeoutMs) {
    return WaitUntil([this, count] { return Records().size() >= count; }, timeoutMs);
}

} // namespace tess::test
