/*
 * Decides whether each accepted socket may stay, and suspends the server's accepting while
 * descriptors are scarce. Admit checks the descriptor first, then makes room if allowed, then asks
 * the bounds; an admitted socket is listed in held_ until it is destroyed or evicted, and Forget
 * makes sure its count is released once. Shortages found by Admit, the timer or a failed accept
 * all end in Pause, and Watch alone resumes.
 */
#include "common/net/ConnectionGate.h"

#include "common/net/PeerAddress.h"
#include "common/net/RefusalCountLog.h"
#include "common/platform/OpenFileLimit.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <dirent.h>

namespace tess {

ConnectionGate::ConnectionGate(QTcpServer& server, ConnectionBounds bounds,
                               std::function<void(const QString&)> log, QObject* parent)
    : QObject(parent), server_(server), bounds_(std::move(bounds)), log_(std::move(log)) {
    watch_.setInterval(DefaultCheckMs);
    connect(&watch_, &QTimer::timeout, this, &ConnectionGate::Watch);
    connect(&server_, &QTcpServer::acceptError, this, &ConnectionGate::AcceptFailed);
    watch_.start();
}

int ConnectionGate::FreeDescriptors() {
    const long limit = OpenFileSoftLimit();
    if (limit < 0)
        return -1;
    // Counted by name only (no stat of each), and the listing's own descriptor left out.
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return 0; // not even the listing could be opened
    long open = 0;
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            ++open;
    closedir(folder);
    // The listing's own descriptor is among those counted. With a limit of 1024 and 1001 names,
    // 1000 are really in use and 24 are free.
    return static_cast<int>(limit - (open - 1));
}

bool ConnectionGate::Admit(QTcpSocket* socket, const QString& peer) {
    return Admit(socket, peer, bounds_.PerPeer());
}

bool ConnectionGate::Admit(QTcpSocket* socket, const QString& peer, int perPeer) {
    // Descriptors are given lowest first: one this high means the low ones are all taken.
    const long limit = OpenFileSoftLimit();
    // With a limit of 1024, descriptor 1008 is the first refused. This comes before the bounds, so
    // such a socket enters neither the counts nor the refusals.
    if (limit > 0 && socket->socketDescriptor() >= limit - Reserve) {
        Pause(InLogLanguage(words_, QStringLiteral("descripteurs de fichier presque épuisés")));
        socket->abort();
        socket->deleteLater();
        return false;
    }
    // The result is not needed: if no room was made, the total is still reached and the bounds
    // refuse the newcomer below.
    if (roomForEveryPeer_ && bounds_.Count() >= bounds_.Total())
        MakeRoomFor(peer);
    if (!bounds_.Admit(peer, perPeer)) {
        ++refused_;
        if (refusals_) {
            const QString address = PeerAddress::Text(*socket);
            refusals_->RefuseAtPort(address, peer == address ? QString() : peer,
                                    QStringLiteral("trop de connexions"));
        }
        socket->abort();
        socket->deleteLater();
        return false;
    }
    // The count follows the descriptor: it ends when the socket object is gone.
    held_[peer].append(socket);
    QPointer<ConnectionGate> self(this);
    // An evicted socket was already released by MakeRoomFor; Forget then answers false, and its
    // destruction does not release the peer twice. The guard covers a gate destroyed before the
    // socket.
    connect(socket, &QObject::destroyed, this, [self, peer](QObject* gone) {
        if (self && self->Forget(gone, peer))
            self->bounds_.Release(peer);
    });
    return true;
}

bool ConnectionGate::Forget(QObject* socket, const QString& peer) {
    const auto it = held_.find(peer);
    if (it == held_.end() || !it->removeOne(socket))
        return false;
    if (it->isEmpty())
        held_.erase(it);
    return true;
}

bool ConnectionGate::MakeRoomFor(const QString& peer) {
    QString most;
    int mostHeld = 0;
    for (auto it = held_.cbegin(); it != held_.cend(); ++it)
        if (it->size() > mostHeld) {
            most = it.key();
            mostHeld = static_cast<int>(it->size());
        }
    // A gap of two is what makes the exchange even things out: 5 against 3 becomes 4 against 4,
    // while 4 against 3 would only swap the two peers' places and invite closing back and forth.
    if (mostHeld < bounds_.Count(peer) + 2)
        return false;
    auto* oldest = qobject_cast<QTcpSocket*>(held_[most].first());
    // Uncounted before the abort, so the place is free for the newcomer at once, however long the
    // owner takes to delete the socket.
    Forget(oldest, most);
    bounds_.Release(most);
    ++madeRoom_;
    // Its owner sees it disconnected and lets it go, as when its peer closes.
    if (oldest)
        oldest->abort();
    return true;
}

void ConnectionGate::Pause(const QString& why) {
    // Repeated reports of one shortage stop here, which keeps it to one log line and one count.
    if (paused_)
        return;
    paused_ = true;
    ++pauses_;
    if (acceptingSwitch_)
        acceptingSwitch_(false);
    else
        server_.pauseAccepting();
    if (log_)
        log_(InLogLanguage(words_, QStringLiteral("Connexions suspendues : %1")).arg(why));
}

void ConnectionGate::Watch() {
    if (!server_.isListening())
        return;
    const int free = FreeDescriptors();
    if (free < 0)
        return;
    if (!paused_) {
        if (free < Reserve)
            Pause(InLogLanguage(words_, QStringLiteral("descripteurs de fichier presque épuisés")));
        return;
    }
    // Between the two thresholds nothing changes: accepting stops below 16 free and resumes from
    // 32, so 20 free keeps the present state and a count hovering near the reserve does not toggle
    // it.
    if (free < 2 * Reserve)
        return;
    // Cleared before accepting restarts, so that a new failure reported from then on can pause
    // again.
    paused_ = false;
    if (acceptingSwitch_)
        acceptingSwitch_(true);
    else
        server_.resumeAccepting();
    if (log_)
        log_(InLogLanguage(words_, QStringLiteral("Connexions reprises : %1 descripteurs libres"))
                 .arg(free));
}

void ConnectionGate::AcceptingStopped(const QString& why) {
    Pause(why);
}

void ConnectionGate::AcceptFailed(QAbstractSocket::SocketError error) {
    // Qt stops accepting after an error it does not take as temporary; the watch resumes it
    // once descriptors are free again.
    Pause(InLogLanguage(words_, QStringLiteral("%1 (erreur %2)"))
              .arg(server_.errorString())
              .arg(static_cast<int>(error)));
}

} // namespace tess
