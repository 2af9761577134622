#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace tess {

// Takes a server's new connections a few milliseconds at a time, so that a flood of
// connections never holds the thread that serves the others. Qt's server accepts everything
// waiting in one go, and hands each connection over at once: a server that refuses each one
// after a look at it would stay in that loop for as long as the flood lasts. Here a turn takes
// connections for at most `turnMs`; what is left waits (in the server's own list, up to its
// maximum of pending connections, then in the system's queue) for the next turn, which starts
// once the event loop has served everything else that was ready. With `SetRestAfterRefusals`, a
// turn that left connections waiting and refused most of those it took (a flood of connections
// the owner tells refused with `NoteRefused`) is followed by a rest as long as the turn, during
// which nothing is taken, so that the thread's other work (a port's established peers) gets at
// least half of it whatever the flood's rate. A flood the port admits (newcomers taking the
// places of others) is taken at full pace, so that a genuine newcomer never waits behind it in
// the system's queue longer than it must.
class PacedAccept : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTurnMs = 2;

    PacedAccept(QTcpServer& server, std::function<void(QTcpSocket*)> take,
                int turnMs = DefaultTurnMs, QObject* parent = nullptr);

    // Turns that ended with connections still waiting.
    int CutTurns() const { return cutTurns_; }
    void SetRestAfterRefusals(bool rest) { restAfterRefusals_ = rest; }
    // The connection just taken was refused (closed at once).
    void NoteRefused() { ++refusedInTurn_; }
    // While refusing, every connection is taken and reset at once, never handed over: a server
    // that holds its port while it serves nobody (a restart of its work) refuses its clients as
    // a closed port would, and nothing waits in the system's queue for the next opening.
    void SetRefusing(bool refusing) { refusing_ = refusing; }
    bool IsRefusing() const { return refusing_; }

private:
    void Take();
    void EndTurn();
    void EndRest();

    QTcpServer& server_;
    std::function<void(QTcpSocket*)> take_;
    qint64 turnNs_;
    QElapsedTimer turn_;
    bool turnOpen_ = false;
    bool resting_ = false;
    bool restAfterRefusals_ = false;
    bool refusing_ = false;
    int takenInTurn_ = 0;
    int refusedInTurn_ = 0;
    bool cut_ = false;
    int cutTurns_ = 0;
};

} // namespace tess
