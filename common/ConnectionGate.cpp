#include "common/ConnectionGate.h"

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
    return static_cast<int>(limit - (open - 1));
}

bool ConnectionGate::Admit(QTcpSocket* socket, const QString& peer) {
    return Admit(socket, peer, bounds_.PerPeer());
}

bool ConnectionGate::Admit(QTcpSocket* socket, const QString& peer, int perPeer) {
    // Descriptors are given lowest first: one this high means the low ones are all taken.
    const long limit = OpenFileSoftLimit();
    if (limit > 0 && socket->socketDescriptor() >= limit - Reserve) {
        Pause(InLogLanguage(words_, QStringLiteral("descripteurs de fichier presque épuisés")));
        socket->abort();
        socket->deleteLater();
        return false;
    }
    if (!bounds_.Admit(peer, perPeer)) {
        ++refused_;
        if (!overBound_.contains(peer)) {
            overBound_.insert(peer);
            if (log_)
                log_(InLogLanguage(words_,
                                   QStringLiteral("Connexion refusée, trop de connexions : %1 (%2 "
                                                  "en tout, %3 de ce correspondant)"))
                         .arg(peer)
                         .arg(bounds_.Count())
                         .arg(bounds_.Count(peer)));
        }
        socket->abort();
        socket->deleteLater();
        return false;
    }
    overBound_.remove(peer);
    // The count follows the descriptor: it ends when the socket object is gone.
    QPointer<ConnectionGate> self(this);
    connect(socket, &QObject::destroyed, this, [self, peer] {
        if (self)
            self->bounds_.Release(peer);
    });
    return true;
}

void ConnectionGate::Pause(const QString& why) {
    if (paused_)
        return;
    paused_ = true;
    ++pauses_;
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
    if (free < 2 * Reserve)
        return;
    paused_ = false;
    server_.resumeAccepting();
    if (log_)
        log_(InLogLanguage(words_, QStringLiteral("Connexions reprises : %1 descripteurs libres"))
                 .arg(free));
}

void ConnectionGate::AcceptFailed(QAbstractSocket::SocketError error) {
    // Qt stops accepting after an error it does not take as temporary; the watch resumes it
    // once descriptors are free again.
    Pause(InLogLanguage(words_, QStringLiteral("%1 (erreur %2)"))
              .arg(server_.errorString())
              .arg(static_cast<int>(error)));
}

} // namespace tess
