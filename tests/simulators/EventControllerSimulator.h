#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpSocket>

#include <functional>

namespace tess::test {

// A door controller's event connection on loopback, for the tests of the centralisation
// server: a TCP client that polls with "POLLING", sends short and long event frames, reads
// the answers "ACK POLL", "BUSY" and "ACK EVEN" and, like the controllers, sends a frame
// again when it was answered "BUSY". It may bind a loopback address of its own (127.0.0.N)
// before connecting, so that one test plays controllers at several addresses.
class EventControllerSimulator : public QObject {
    Q_OBJECT
public:
    // The fields of an event frame that a test chooses; everything else is zero.
    struct EventFields {
        QDateTime when = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53));
        qint32 siteCode = 0;
        int controller = 1;
        int eventClass = 1;
        int action = 1;
        quint16 object1 = 0; // bytes 16, 17 (big-endian)
        quint8 object2 = 0;  // byte 18
        quint8 object3 = 0;  // byte 19
        quint16 counter = 0; // the event counter, low byte first
        // Long frames only.
        QByteArray identifier;     // up to 8 bytes of packed digits (bytes 20 to 27)
        quint16 user = 0;          // bytes 28, 29
        quint8 digitCount = 0;     // byte 30
        quint8 identifierType = 0; // high half of byte 31
    };
    static constexpr int ShortFrameSize = 22;
    static constexpr int LongFrameSize = 34;
    static QByteArray ShortFrame(const EventFields& fields);
    static QByteArray LongFrame(const EventFields& fields);

    struct Answer {
        enum class Kind { AckPoll, Busy, AckEven, Other };
        Kind kind = Kind::Other;
        QByteArray bytes;
    };

    explicit EventControllerSimulator(QObject* parent = nullptr);
    ~EventControllerSimulator() override;

    // The local loopback address to connect from (127.0.0.1 when not set).
    void SetLocalAddress(const QHostAddress& address) { localAddress_ = address; }
    // Connects to the server on loopback and waits for the connection.
    bool ConnectTo(quint16 port, const QHostAddress& host = QHostAddress(QHostAddress::LocalHost),
                   int timeoutMs = 5000);
    bool IsConnected() const;
    // Waits until the server has closed the connection (true when it is closed).
    bool WaitForDisconnected(int timeoutMs = 5000);
    void Disconnect();

    void SendPoll();
    void SendRaw(const QByteArray& bytes);
    // Sends an event frame and keeps it until it is acknowledged: each "BUSY" answer sends it
    // again after the retry delay, at most `maxRetries` times.
    void SendEvent(const QByteArray& frame);
    void SetBusyRetry(int delayMs, int maxRetries);
    bool HasEventPending() const { return !pendingEvent_.isEmpty(); }

    // Everything received, and the answers cut out of it.
    const QByteArray& ReceivedBytes() const { return received_; }
    const QList<Answer>& Answers() const { return answers_; }
    int Count(Answer::Kind kind) const;
    void ClearAnswers();
    // Waits until at least `count` answers have arrived (true when they have).
    bool WaitForAnswers(int count, int timeoutMs = 5000);
    // Lets the event loop run until an acknowledgement has arrived since the last frame sent
    // (true) or the time is out.
    bool WaitForAcknowledgement(int timeoutMs = 5000);
    // Lets pending socket traffic through without waiting for anything in particular.
    static void Settle(int rounds = 5);
    // Runs the event loop until `done` holds (true) or the time is out (false).
    static bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

signals:
    void AnswerReceived(const EventControllerSimulator::Answer& answer);
    // The connection ended (closed by either side).
    void Disconnected();

private:
    void OnReadyRead();
    void ResendPending();

    QTcpSocket socket_;
    QHostAddress localAddress_;
    QByteArray received_;
    QByteArray unparsed_;
    QList<Answer> answers_;
    QByteArray pendingEvent_;
    int retryDelayMs_ = 50;
    int maxRetries_ = 100;
    int retriesLeft_ = 0;
    int acknowledgementsAtSend_ = 0;
};

} // namespace tess::test
