#pragma once

#include "common/ConnectionBounds.h"
#include "common/texts/LogWords.h"

#include <QAbstractSocket>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace tess {

// What every listening server of the suite does with the connections it accepts:
// - bounds them (`ConnectionBounds`): a connection beyond the total or its peer's bound is
//   closed at once, logged once per peer until that peer is admitted again; an admitted one
//   counts until its socket is destroyed, that is for as long as it holds a descriptor;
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

    ConnectionBounds& Bounds() { return bounds_; }
    const ConnectionBounds& Bounds() const { return bounds_; }
    void SetCheckMs(int ms) { watch_.setInterval(ms); }
    // The language of the lines: that of the log they go to (the process language without).
    void SetLogWords(LogWords words) { words_ = std::move(words); }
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

    QTcpServer& server_;
    ConnectionBounds bounds_;
    std::function<void(const QString&)> log_;
    LogWords words_;
    QTimer watch_;
    QSet<QString> overBound_;
    bool paused_ = false;
    int refused_ = 0;
    int pauses_ = 0;
};

} // namespace tess
