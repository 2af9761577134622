/*
 * Plays a controller over TCP: it cuts each connection's byte stream into frames, deciphers them
 * and lets controller_ decide the reply. OnReadyRead gathers bytes and asks NextFrameLength where
 * a frame ends; HandleFrame then sends, delays, holds, garbles or withholds the answer, or closes
 * the connection. With plain_ set, the cipher is skipped in both directions. Connection records
 * outlive their sockets and are freed only by the destructor, so code that walks connections_ must
 * check the socket first.
 */
#include "tests/simulators/ControllerSimulator.h"

#include "common/link/TControllerRecordHeader.h"
#include "common/link/TLoginFrame.h"

#include <QTcpSocket>
#include <QTimer>

namespace tess::test {

namespace {

constexpr int kBlock = ControllerCipher::BlockSize;

// Enciphered frames fill whole blocks: with 16-byte blocks, 17 bytes would take 32 and 16 would
// stay 16.
int RoundUp(int length) {
    return (length + kBlock - 1) / kBlock * kBlock;
}

// Length of a frame from its head; 0 when the length is not carried by the frame (queries and
// commands, whose length is whatever arrived).
int FrameLengthFromHead(const QByteArray& head) {
    // Without the cast, codes from 0x80 up would be negative where char is signed and match no
    // case.
    switch (static_cast<unsigned char>(head[0])) {
    case opLogin:
        return TLoginFrame::Size;
    case opPoll:
    case opReadRecord:
    case opEndOfTransfer:
        return TControllerRecordHeader::Size;
    case opWriteRecord: {
        TControllerRecordHeader header;
        TControllerRecordHeader::FromBytes(head, header);
        return TControllerRecordHeader::Size + header.bodyLength;
    }
    default:
        return 0;
    }
}

} // namespace

ControllerSimulator::ControllerSimulator(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &ControllerSimulator::OnNewConnection);
}

ControllerSimulator::~ControllerSimulator() {
    for (Connection* connection : connections_) {
        if (connection->socket) {
            // abort() emits disconnected at once, which would run OnDisconnected on a simulator
            // that is being destroyed.
            connection->socket->disconnect(this);
            connection->socket->abort();
        }
        delete connection;
    }
}

bool ControllerSimulator::Listen(quint16 port) {
    // Loopback only: the simulator never answers on another interface.
    return server_.listen(QHostAddress::LocalHost, port);
}

QList<QByteArray> ControllerSimulator::ReceivedPlain() const {
    QList<QByteArray> frames;
    for (const auto& frame : received_)
        frames.append(frame.plain);
    return frames;
}

int ControllerSimulator::OpenConnectionCount() const {
    int count = 0;
    for (const Connection* connection : connections_) {
        if (connection->socket && connection->socket->state() == QAbstractSocket::ConnectedState)
            ++count;
    }
    return count;
}

void ControllerSimulator::CloseAll() {
    for (Connection* connection : connections_) {
        if (connection->socket)
            connection->socket->disconnectFromHost();
    }
}

QByteArray ControllerSimulator::EncipherAnswer(const QByteArray& plain) const {
    return plain_ ? plain : cipher_.Encrypted(plain);
}

void ControllerSimulator::OnNewConnection() {
    // Several connections may be waiting behind one signal, so the queue is emptied.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto* connection = new Connection;
        connection->id = ++connectionCount_;
        connection->socket = socket;
        connections_.append(connection);
        connect(socket, &QTcpSocket::readyRead, this,
                [this, connection] { OnReadyRead(connection); });
        connect(socket, &QTcpSocket::disconnected, this,
                [this, connection] { OnDisconnected(connection); });
        emit ConnectionAccepted(connection->id);
    }
}

// Returns the bytes the frame takes on the wire, or 0 while its head is incomplete. plainLength
// receives the length without cipher padding, or 0 when nothing is to be cut off.
int ControllerSimulator::NextFrameLength(const QByteArray& pending, int* plainLength) const {
    const int headBytes = plain_ ? TControllerRecordHeader::Size : kBlock;
    if (pending.size() < headBytes)
        return 0;
    // The first block deciphers alone: the chaining starts from the zero vector.
    const QByteArray head =
        plain_ ? pending.left(headBytes) : cipher_.Decrypted(pending.left(kBlock));
    int length = FrameLengthFromHead(head);
    if (length == 0) {
        // Queries and commands: everything that arrived is the frame.
        *plainLength = 0;
        // Two queries that arrive together therefore count as one frame.
        return static_cast<int>(pending.size());
    }
    *plainLength = length;
    return plain_ ? length : RoundUp(length);
}

void ControllerSimulator::OnReadyRead(Connection* connection) {
    if (!connection->socket)
        return;
    connection->pending.append(connection->socket->readAll());
    // One read may bring several frames or only part of one; an incomplete frame stays in pending
    // for the next read.
    for (;;) {
        int plainLength = 0;
        const int length = NextFrameLength(connection->pending, &plainLength);
        if (length == 0 || connection->pending.size() < length)
            return;
        const QByteArray raw = connection->pending.left(length);
        connection->pending.remove(0, length);
        HandleFrame(connection, raw, plainLength);
        // The reply may have closed the connection, and the frames left in pending must then go
        // unhandled.
        if (!connection->socket || connection->socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

void ControllerSimulator::HandleFrame(Connection* connection, const QByteArray& raw,
                                      int plainLength) {
    QByteArray plain = plain_ ? raw : cipher_.Decrypted(raw);
    if (plainLength > 0)
        plain.truncate(plainLength);
    // Recorded before the controller decides, so frames met with silence or a close are listed
    // too.
    received_.append({connection->id, raw, plain});
    emit FrameReceived(connection->id, plain);

    const SimulatedController::Reply reply = controller_.HandleFrame(connection->session, plain);
    UpdateLoggedIn();
    switch (reply.action.kind) {
    case FrameAction::Kind::Silence:
        return;
    case FrameAction::Kind::Close:
        connection->socket->disconnectFromHost();
        return;
    case FrameAction::Kind::Garble: {
        // Garbled after enciphering: the length stays right while every byte differs from the true
        // answer.
        QByteArray bytes = EncipherAnswer(reply.answer);
        for (char& byte : bytes)
            byte = static_cast<char>(byte ^ 0xA5);
        SendAnswer(connection, bytes);
        return;
    }
    case FrameAction::Kind::Hold:
        // Held answers wait here until SendAnswer puts them in front of a later one, so both leave
        // in a single write.
        connection->held.append(EncipherAnswer(reply.answer));
        return;
    case FrameAction::Kind::Answer:
        break;
    }
    const QByteArray bytes = EncipherAnswer(reply.answer);
    if (reply.action.delayMs > 0) {
        QPointer<QTcpSocket> socket = connection->socket;
        // The socket is the timer's context, so its deletion cancels the answer. This write does
        // not pass through SendAnswer: held bytes stay held.
        QTimer::singleShot(reply.action.delayMs, socket.data(), [socket, bytes] {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                socket->write(bytes);
        });
        return;
    }
    SendAnswer(connection, bytes);
}

void ControllerSimulator::SendAnswer(Connection* connection, const QByteArray& bytes) {
    if (connection->socket && connection->socket->state() == QAbstractSocket::ConnectedState)
        connection->socket->write(connection->held + bytes);
    // Cleared even when the socket is no longer connected, so held answers are then lost.
    connection->held.clear();
}

void ControllerSimulator::OnDisconnected(Connection* connection) {
    // A fresh session takes this connection out of the count UpdateLoggedIn makes next; the record
    // itself stays in connections_.
    connection->session = SimulatedController::Session();
    UpdateLoggedIn();
    if (connection->socket)
        connection->socket->deleteLater();
    emit ConnectionClosed(connection->id);
}

// Counts afresh from the sessions, so it has to be called after anything that may change loggedIn.
void ControllerSimulator::UpdateLoggedIn() {
    int count = 0;
    for (const Connection* connection : connections_) {
        if (connection->session.loggedIn)
            ++count;
    }
    controller_.SetLoggedInSessions(count);
}

} // namespace tess::test
