#pragma once

#include "common/net/ConnectionBounds.h"
#include "common/texts/LogWords.h"

#include <QHash>
#include <QList>

#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace tess {

class RefusalCountLog;

// What every listening server of the suite does with the connections it accepts:
// - bounds them (`ConnectionBounds`): a connection beyond the total or its peer's bound is
//   closed at once and counted ("trop de connexions") in the port's one line a minute
//   (`RefusalCountLog::RefuseAtPort`, given by `SetRefusals`); an admitted one counts until its
//   socket is destroyed, that is for as long as it holds a descriptor;
// - with `SetRoomForEveryPeer`, keeps any peer from keeping another out: when the total is
//   reached, a newcomer whose peer holds fewer connections than the one holding most (by two or
//   more) closes that peer's oldest connection and takes its place, so that idle connections of
//   a few peers never fill the port for the others;
// - never spins for want of descriptors. Qt's server tries `accept` again at every turn of the
//   event loop while a connection waits and no descriptor is free, at full processor. So the
//   gate stops the accepting before that: when an accepted connection took one of the last
//   `Reserve` descriptors of the soft limit, and when its watch (every `checkMs`) finds fewer
//   than `Reserve` free (something else took them). Pending connections then wait in the
//   system's queue; accepting resumes once twice the reserve is free again. One line when it
//   stops, one when it resumes (the first may be lost with the descriptors).
class ConnectionGate : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultCheckMs = 1000;
    // Descriptors kept free for the rest of the program (log lines, database files).
    static constexpr int Reserve = 16;

    ConnectionGate(QTcpServer& server, ConnectionBounds bounds,
                   std::function<void(const QString&)> log, QObject* parent = nullptr);

    // Counts the accepted socket for the peer, or closes and frees it beyond a bound or when
    // the descriptors run short (false).
    bool Admit(QTcpSocket* socket, const QString& peer);
    bool Admit(QTcpSocket* socket, const QString& peer, int perPeer);

    // The port's count of refusals, where a connection refused by a bound is counted.
    void SetRefusals(RefusalCountLog* refusals) { refusals_ = refusals; }
    void SetRoomForEveryPeer(bool room) { roomForEveryPeer_ = room; }
    // Connections closed to make room for another peer's so far.
    int MadeRoom() const { return madeRoom_; }

    ConnectionBounds& Bounds() { return bounds_; }
    const ConnectionBounds& Bounds() const { return bounds_; }
    void SetCheckMs(int ms) { watch_.setInterval(ms); }
    // The language of the lines: that of the log they go to (the process language without).
    void SetLogWords(LogWords words) { words_ = std::move(words); }
    // For a server whose connections another thread accepts on its listening socket
    // (`AcceptThread`): what stops and resumes that accepting, in place of the server's own.
    void SetAcceptingSwitch(std::function<void(bool)> accepting) {
        acceptingSwitch_ = std::move(accepting);
    }
    // The accepting stopped for want of descriptors (`why`: the system's words), as when the
    // server's own accepting fails: told once, resumed by the watch.
    void AcceptingStopped(const QString& why);
    // True while the accepting is stopped for want of descriptors.
    bool IsPaused() const { return paused_; }
    // Connections refused by a bound, and the times the accepting stopped, so far.
    int Refused() const { return refused_; }
    int Pauses() const { return pauses_; }

    // Descriptors the process may still open under its soft limit, -1 when unknown.
    static int FreeDescriptors();

private:
    void Watch();
    void Pause(const QString& why);
    void AcceptFailed(QAbstractSocket::SocketError error);
    // Closes the oldest connection of the peer holding most, when it holds at least two more
    // than `peer`; true when one was closed.
    bool MakeRoomFor(const QString& peer);
    // The socket's count ended (destroyed, or closed to make room); false when it had already.
    bool Forget(QObject* socket, const QString& peer);

    QTcpServer& server_;
    ConnectionBounds bounds_;
    std::function<void(const QString&)> log_;
    LogWords words_;
    QTimer watch_;
    RefusalCountLog* refusals_ = nullptr;
    bool roomForEveryPeer_ = false;
    std::function<void(bool)> acceptingSwitch_;
    int madeRoom_ = 0;
    // The admitted connections of each peer, oldest first.
    QHash<QString, QList<QObject*>> held_;
    bool paused_ = false;
    int refused_ = 0;
    int pauses_ = 0;
};

} // namespace tess
