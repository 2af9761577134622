#pragma once

#include "tests/simulators/LoopbackListener.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <functional>

namespace tess::test {

// The centralisation service's command port on 127.0.0.1 (any free port): records every
// command byte and answers as the service does, "C" with the 11-byte status block, any other
// command with its echo; it may answer late or not at all.
//
// A read that contains "LOGIN FRONTAL" makes its connection the gateway's (the last one that
// sent it), as the service does: what that connection sends is never answered, and
// `PushToGateway` writes event records to it, whole, coalesced or cut as a test chooses.
class CommandPortStandIn : public QObject {
    Q_OBJECT
public:
    static constexpr char GatewayLogin[] = "LOGIN FRONTAL";

    CommandPortStandIn();

    quint16 Port() const { return listener_.Port(); }
    QByteArray Received() const { return received_; }
    // Connections accepted so far.
    int Connections() const { return listener_.Connections(); }

    // Logins received so far, and whether a logged-in connection is open now.
    int GatewayLogins() const { return gatewayLogins_; }
    bool HasGateway() const { return !gateway_.isNull(); }
    // Writes the bytes on the gateway's connection in one write, flushed; false when none.
    bool PushToGateway(const QByteArray& bytes);
    // Closes every open connection, as a restart of the service does.
    void DropConnections();
    // Stops listening (connections are then refused), and listens again on the same port.
    void StopListening() { listener_.StopListening(); }
    bool ListenAgain() { return listener_.ListenAgain(); }

    QByteArray status = QByteArray("C") + QByteArray(10, 'N');
    int answerDelayMs = 0;
    bool silent = false;
    // When above 0, the status block goes out in two pieces, the first of `splitAt` bytes, the
    // second `splitDelayMs` later, as TCP may deliver it.
    int splitAt = 0;
    int splitDelayMs = 0;
    // Called with each command just before its answer goes out.
    std::function<void(char)> beforeAnswer;

private:
    void Answer(QTcpSocket* socket, const QByteArray& bytes);

    void Accepted(QTcpSocket* socket);

    QByteArray received_;
    int gatewayLogins_ = 0;
    QPointer<QTcpSocket> gateway_;
    LoopbackListener listener_;
};

// Pumps the event loop (deferred deletions included) until `done` holds or `ms` pass; the
// result of `done`.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000);

} // namespace tess::test
