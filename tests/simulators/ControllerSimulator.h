#pragma once

#include "common/link/ControllerCipher.h"
#include "tests/simulators/SimulatedController.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;

namespace tess::test {

// A door controller on loopback for the tests of the link, the transfer, the live update and
// the commands: it listens on 127.0.0.1 (port 0 = any free port), deciphers each frame with
// its key (or takes it plain), lets SimulatedController answer, and enciphers the answer
// unpadded under the partial block rule as the controllers do. Everything it received is
// recorded, deciphered, per connection.
class ControllerSimulator : public QObject {
    Q_OBJECT
public:
    struct ReceivedFrame {
        int connection = 0; // 1 for the first connection accepted
        QByteArray raw;     // the bytes as they came
        QByteArray plain;   // the frame deciphered, without padding where its length is known
    };

    explicit ControllerSimulator(QObject* parent = nullptr);
    ~ControllerSimulator() override;

    bool Listen(quint16 port = 0);
    quint16 Port() const { return server_.serverPort(); }
    QString Host() const { return QHostAddress(QHostAddress::LocalHost).toString(); }

    // The controller's key text (ENCRYPT; empty is the default key text).
    void SetKeyText(const QString& keyText) { cipher_.PrepareKey(keyText); }
    // Plain mode: frames and answers travel without cipher.
    void SetPlain(bool plain) { plain_ = plain; }
    bool IsPlain() const { return plain_; }

    SimulatedController& Controller() { return controller_; }

    const QList<ReceivedFrame>& Received() const { return received_; }
    QList<QByteArray> ReceivedPlain() const;
    void ClearReceived() { received_.clear(); }
    int ConnectionCount() const { return connectionCount_; }
    int OpenConnectionCount() const;
    // Closes every connection from the controller's side.
    void CloseAll();

    // The controller's encipherment of an answer (exposed for tests of the link).
    QByteArray EncipherAnswer(const QByteArray& plain) const;

signals:
    void ConnectionAccepted(int connection);
    void FrameReceived(int connection, const QByteArray& plain);
    void ConnectionClosed(int connection);

private:
    struct Connection {
        int id = 0;
        QPointer<QTcpSocket> socket;
        SimulatedController::Session session;
        QByteArray pending; // received bytes not yet part of a whole frame
        QByteArray held;    // enciphered answers held back to go out with the next one
    };

    void OnNewConnection();
    void OnReadyRead(Connection* connection);
    void OnDisconnected(Connection* connection);
    // Length of the next frame in pending, or 0 while its head has not fully arrived.
    int NextFrameLength(const QByteArray& pending, int* plainLength) const;
    void HandleFrame(Connection* connection, const QByteArray& raw, int plainLength);
    void SendAnswer(Connection* connection, const QByteArray& bytes);
    void UpdateLoggedIn();

    QTcpServer server_;
    ControllerCipher cipher_;
    bool plain_ = false;
    SimulatedController controller_;
    QList<Connection*> connections_;
    QList<ReceivedFrame> received_;
    int connectionCount_ = 0;
};

} // namespace tess::test
