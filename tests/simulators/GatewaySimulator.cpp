/*
 * Logs in to a local TCP port and cuts the bytes that follow into fixed-size records, which arrive
 * only while the event loop runs.
 */
#include "tests/simulators/GatewaySimulator.h"

#include "tests/simulators/EventControllerSimulator.h"

#include <QHostAddress>

namespace tess::test {

GatewaySimulator::GatewaySimulator(QObject* parent) : QObject(parent) {
    connect(&socket_, &QTcpSocket::readyRead, this, &GatewaySimulator::OnReadyRead);
}

bool GatewaySimulator::Login(quint16 port, int timeoutMs) {
    socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    // Waits through the event loop, so that a server living in the same thread can run meanwhile.
    if (!EventControllerSimulator::WaitUntil(
            [this] { return socket_.state() == QAbstractSocket::ConnectedState; }, timeoutMs))
        return false;
    socket_.write("LOGIN FRONTAL");
    // True means the login was handed to the system, not that the server has read it.
    return EventControllerSimulator::WaitUntil([this] { return socket_.bytesToWrite() == 0; },
                                               timeoutMs);
}

void GatewaySimulator::Disconnect() {
    socket_.disconnectFromHost();
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        socket_.waitForDisconnected(1000);
}

bool GatewaySimulator::IsConnected() const {
    return socket_.state() == QAbstractSocket::ConnectedState;
}

bool GatewaySimulator::WaitForRecords(int count, int timeoutMs) {
    return EventControllerSimulator::WaitUntil([&] { return records_.size() >= count; }, timeoutMs);
}

int GatewaySimulator::Sequence(const QByteArray& record) {
    // Bytes 0x12, 0x34 give 4660; -1 marks a record that is too short.
    return record.size() < RecordSize ? -1 : (quint8(record[8]) << 8) | quint8(record[9]);
}

void GatewaySimulator::OnReadyRead() {
    unparsed_ += socket_.readAll();
    // 25 bytes make two records and leave five for the next read.
    while (unparsed_.size() >= RecordSize) {
        records_.append(unparsed_.left(RecordSize));
        unparsed_.remove(0, RecordSize);
    }
}

} // namespace tess::test
