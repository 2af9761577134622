#include "common/firebird/AttachmentWatch.h"

#include "common/firebird/ClientConfiguration.h"
#include "common/firebird/DatabaseAttachment.h"
#include "common/net/ServerAccountGate.h"
#include "common/texts/TextTranslation.h"

#include <algorithm>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace tess {

namespace {

// The turn of the one call watched at a time.
std::mutex& Turn() {
    static std::mutex turn;
    return turn;
}

// The descriptor still holds the socket read from the process's folder: it was not closed and
// given to another file meanwhile.
bool StillHolds(int fd, quint64 inode) {
    struct stat held {};
    return ::fstat(fd, &held) == 0 && static_cast<quint64>(held.st_ino) == inode;
}

quint16 PortOf(const sockaddr_storage& address) {
    return ntohs(address.ss_family == AF_INET6
                     ? reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port
                     : reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

} // namespace

std::chrono::seconds AttachmentWatch::AnsweredBound() {
    const std::optional<int> configured =
        ClientConfiguration::ConnectionTimeout(qEnvironmentVariable("FIREBIRD"));
    return std::chrono::seconds(configured ? *configured : ClientDefaultSeconds);
}

AttachmentWatch::AttachmentWatch(const QString& database, std::chrono::seconds bound)
    : database_(database) {
    const std::optional<DatabaseAttachment::Server> server = DatabaseAttachment::ServerOf(database);
    if (!server || server->port == 0) {
        stopped_ = true;
        return;
    }
    server_ = QStringLiteral("%1/%2").arg(server->host).arg(server->port);
    port_ = server->port;
    address_ = server->address;
    accounts_ = ServerAccountGate::FirebirdServerAccounts();
    answeredBound_ = AnsweredBound();
    bound_ = bound.count() > 0 ? bound
                               : std::min(std::chrono::seconds(UnansweredSeconds), answeredBound_);
    answeredBound_ = std::max(answeredBound_, bound_);
    turn_ = std::unique_lock<std::mutex>(Turn());
    // Taken once the turn is this call's: a connection made since by another call has ended.
    before_ = ServerAccountGate::OwnSocketDescriptors();
    thread_ = std::thread([this] { Run(); });
}

AttachmentWatch::~AttachmentWatch() {
    Stop();
}

void AttachmentWatch::Run() {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (wake_.wait_for(lock, std::chrono::milliseconds(IntervalMs),
                           [this] { return stopping_; }))
            break;
        lock.unlock();
        Look(std::chrono::steady_clock::now() - start);
        lock.lock();
    }
}

bool AttachmentWatch::Taken(const LoopbackPeerAccount::Connection& connection) {
    // The kernel completes a connection to a listening port whether or not a process takes it:
    // only a socket held at the far end says that the server is there (a server halted leaves
    // its connections in the listener's queue, held by nobody).
    if (!ServerAccountGate::IsThisComputer(connection.peer))
        return true;
    return LoopbackPeerAccount::Find(connection).has_value();
}

void AttachmentWatch::Look(std::chrono::steady_clock::duration waited) {
    fresh_.clear();
    const QHash<quint64, int> sockets = ServerAccountGate::OwnSocketDescriptors();
    for (auto it = sockets.begin(); it != sockets.end(); ++it)
        if (!before_.contains(it.key()))
            fresh_.insert(it.key(), it.value());
    if (fresh_.isEmpty())
        return;
    const QList<LoopbackPeerAccount::Connection> connections = ServerAccountGate::ConnectionsOf(
        QSet<quint64>(fresh_.keyBegin(), fresh_.keyEnd()), port_, address_);
    for (const LoopbackPeerAccount::Connection& connection : connections) {
        // One connection at a time, so that the one of another account is the one shut down.
        const ServerAccountGate::Verdict verdict = ServerAccountGate::Judge(
            {connection}, accounts_, ServerAccountGate::Moment::ToolRunning);
        if (!verdict) {
            ShutDown(connection.local, connection.localPort);
            std::lock_guard<std::mutex> lock(mutex_);
            holder_ = verdict.holder;
            continue;
        }
        if (waited < bound_)
            continue;
        const bool taken = waited < answeredBound_ && Taken(connection);
        // A connection the server has ended is the client's to fail on, with the server's own
        // error: it says nothing of a server that does not answer, and an earlier connection of
        // the call that the server closed must not give up the one the server took.
        if (!taken && waited < answeredBound_ && LoopbackPeerAccount::PeerEnded(connection))
            continue;
        if (!taken) {
            ShutDown(connection.local, connection.localPort);
            std::lock_guard<std::mutex> lock(mutex_);
            expired_ = true;
            expiredAfter_ = waited < answeredBound_ ? bound_ : answeredBound_;
            continue;
        }
        if (!progressTold_) {
            progressTold_ = true;
            DatabaseAttachment::TellProgress(
                TextTranslation::Localised(
                    QStringLiteral("Serveur Firebird %1 : connexion prise, attachement en cours "
                                   "depuis %2 s (moteur lent à démarrer), attendu au plus %3 s"))
                    .arg(server_)
                    .arg(bound_.count())
                    .arg(answeredBound_.count()));
        }
    }
}

void AttachmentWatch::ShutDown(const QHostAddress& local, quint16 localPort) {
    for (auto it = fresh_.begin(); it != fresh_.end(); ++it) {
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        if (::getsockname(it.value(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
            continue;
        const QHostAddress mine(reinterpret_cast<const sockaddr*>(&address));
        if (PortOf(address) != localPort || !mine.isEqual(local, QHostAddress::TolerantConversion))
            continue;
        if (StillHolds(it.value(), it.key()))
            ::shutdown(it.value(), SHUT_RDWR);
        return;
    }
}

int AttachmentWatch::ShutDownSockets(const QSet<quint64>& inodes) {
    int shut = 0;
    const QHash<quint64, int> sockets = ServerAccountGate::OwnSocketDescriptors();
    for (const quint64 inode : inodes) {
        const auto found = sockets.find(inode);
        if (found != sockets.end() && StillHolds(found.value(), inode) &&
            ::shutdown(found.value(), SHUT_RDWR) == 0)
            ++shut;
    }
    return shut;
}

void AttachmentWatch::KeepSockets() {
    const QHash<quint64, int> sockets = ServerAccountGate::OwnSocketDescriptors();
    for (auto it = sockets.begin(); it != sockets.end(); ++it) {
        if (before_.contains(it.key()))
            continue;
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        if (::getpeername(it.value(), reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
            (peer.ss_family != AF_INET && peer.ss_family != AF_INET6) || PortOf(peer) != port_)
            continue;
        if (address_ && !QHostAddress(reinterpret_cast<const sockaddr*>(&peer))
                             .isEqual(*address_, QHostAddress::TolerantConversion))
            continue;
        if (StillHolds(it.value(), it.key()))
            sockets_.insert(it.key());
    }
}

QString AttachmentWatch::Stop() {
    if (stopped_)
        return QString();
    stopped_ = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // Still the call's turn: a socket to the server made since the call began is the call's.
    if (holder_.isEmpty() && !expired_)
        KeepSockets();
    turn_.unlock();
    if (!holder_.isEmpty()) {
        const QString line = DatabaseAttachment::RefusalLine(database_, holder_);
        DatabaseAttachment::TellShutDown(line);
        return line;
    }
    if (expired_)
        return TextTranslation::Localised(
                   QStringLiteral("Serveur Firebird %1 : attachement non fait en %2 s, "
                                  "connexion abandonnée"))
            .arg(server_)
            .arg(expiredAfter_.count());
    return QString();
}

} // namespace tess
