#include "common/net/PacedAccept.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace tess {

PacedAccept::PacedAccept(QTcpServer& server, std::function<void(QTcpSocket*)> take, int turnMs,
                         QObject* parent)
    : QObject(parent), server_(server), take_(std::move(take)),
      turnNs_(static_cast<qint64>(turnMs) * 1000 * 1000) {
    connect(&server_, &QTcpServer::newConnection, this, &PacedAccept::Take);
}

void PacedAccept::Take() {
    if (resting_)
        return;
    if (!turnOpen_) {
        turnOpen_ = true;
        cut_ = false;
        takenInTurn_ = 0;
        refusedInTurn_ = 0;
        turn_.start();
        // The turn ends once the event loop has gone round: whatever is ready meanwhile (other
        // sockets, timers) runs before the next connection is taken.
        QTimer::singleShot(0, this, &PacedAccept::EndTurn);
    }
    while (turn_.nsecsElapsed() < turnNs_) {
        QTcpSocket* socket = server_.nextPendingConnection();
        if (!socket)
            return;
        ++takenInTurn_;
        if (refusing_) {
            NoteRefused();
            socket->abort();
            socket->deleteLater();
            continue;
        }
        take_(socket);
    }
    if (!cut_ && server_.hasPendingConnections()) {
        cut_ = true;
        ++cutTurns_;
    }
}

void PacedAccept::EndTurn() {
    turnOpen_ = false;
    if (!cut_ || !restAfterRefusals_ || 2 * refusedInTurn_ <= takenInTurn_) {
        if (server_.hasPendingConnections())
            Take();
        return;
    }
    // A turn cut short by a flood of refusals: a rest as long as the turn before the next one.
    resting_ = true;
    QTimer::singleShot(std::max<int>(1, static_cast<int>(turnNs_ / (1000 * 1000))),
                       Qt::PreciseTimer, this, &PacedAccept::EndRest);
}

void PacedAccept::EndRest() {
    resting_ = false;
    if (server_.hasPendingConnections())
        Take();
}

} // namespace tess
