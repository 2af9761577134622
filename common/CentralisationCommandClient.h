#pragma once

#include "common/CentralisationAnswer.h"
#include "common/net/ListenerAccountCheck.h"

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

namespace tess {

// The client of the centralisation service's local command port, shared by the workstation's
// control window and the notification program: one-byte commands ("C" status, "M" controller
// server on, "A" off, "R" reload Tessaline.ini), one in flight at a time, paced by a 1000 ms
// tick. A command whose answer has not come by the next tick has failed; after each answer to
// "C" the next "C" goes ten ticks later. Nothing is sent or read before the port's listener has
// passed `ListenerAccountCheck` (root or the service's account); another account's listener is
// closed, told by `ListenerRefused` and then ends the connection as a failed one does.
class CentralisationCommandClient : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 CommandPort = 10023;
    static constexpr int TickIntervalMs = 1000;
    // Ticks between an answer to "C" and the next "C".
    static constexpr int StatusTicks = 10;
    // The service status block: byte 0 the controller server, bytes 1 to 10 the controllers.
    static constexpr int AnswerSize = CentralisationAnswer::Size;

    enum class State { NotConnected = 0, Ready = 1, Waiting = 2, Answered = 3 };

    // `firstCommand` (0 for none) is sent at the first tick once connected. The service is
    // reached on 127.0.0.1 only; tests give the port of their stand-in.
    explicit CentralisationCommandClient(char firstCommand, quint16 port = CommandPort,
                                         QObject* parent = nullptr);

    // Timer off, nothing planned, then the connection is started.
    void Open();
    void Close();
    // Tests shorten the tick.
    void SetTickInterval(int ms) { timer_.setInterval(ms); }
    // With it, an unanswered command ends the polling for good (the notification program's
    // rule): the client stops ticking until it is opened again and a late answer is dropped.
    // Without it (the control window's rule) it stays ready for the next command.
    void SetEndOnNoAnswer(bool end) { endOnNoAnswer_ = end; }

    void SetCurrentCommand(char command) { current_ = command; }
    // Taken at the next ready tick; a newer one replaces a command not yet taken.
    void QueueCommand(char command) { pending_ = command; }

    State GetState() const { return state_; }
    char CurrentCommand() const { return current_; }
    char PendingCommand() const { return pending_; }
    int StatusCountdown() const { return countdown_; }
    const QByteArray& Answer() const { return answer_.Block(); }

    // The data folder whose owner is the service's account (empty: the installation's).
    void SetDataFolder(const QString& folder) { listener_.SetDataFolder(folder); }

    // One tick of the protocol (the timer's handler).
    void Tick();

signals:
    // The countdown before the next status poll, 10 down to 1.
    void CountdownShown(int position);
    // "C" was answered: the status block is in `Answer`.
    void StatusAnswered();
    // "R" was answered.
    void ReloadAnswered();
    // A command got no answer within one tick; the status polling stops.
    void NoAnswer(char command);
    // The connection was refused or broke; nothing more is sent.
    void ConnectionFailed();
    // The port's listener is another account's: the log line naming it. `ConnectionFailed`
    // follows.
    void ListenerRefused(const QString& line);

private:
    void Connected();
    void ListenerAccepted();
    void ReadAnswer();
    void SocketError();

    QTcpSocket socket_;
    ListenerAccountCheck listener_;
    QTimer timer_;
    quint16 port_;
    State state_ = State::NotConnected;
    char pending_ = 0;
    char current_ = 0;
    int countdown_ = 0;
    // The status block, gathered from pieces: TCP may hand it over in pieces.
    CentralisationAnswer answer_;
    bool failed_ = false;
    bool endOnNoAnswer_ = false;
};

} // namespace tess
