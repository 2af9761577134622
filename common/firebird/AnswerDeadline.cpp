#include "common/firebird/AnswerDeadline.h"

#include "common/firebird/DatabaseAttachment.h"
#include "common/firebird/FirebirdStatementSet.h"
#include "common/net/ServerAccountGate.h"

#include <QHostAddress>
#include <arpa/inet.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace tess {

namespace {

using Clock = std::chrono::steady_clock;

struct Armed {
    isc_db_handle handle = 0;
    QString server;
    std::optional<QHostAddress> address;
    quint16 port = 0;
    Clock::time_point deadline;
    bool closed = false;
};

// Shared by every thread for the whole run; never destroyed, so that the watching thread, left
// running at the program's end, never meets a state gone.
struct Watch {
    std::mutex mutex;
    std::condition_variable wake;
    std::map<std::uint64_t, Armed> armed;
    std::set<QString> away;
    std::uint64_t next = 0;
    bool running = false;
};

Watch& Shared() {
    static Watch* const watch = new Watch;
    return *watch;
}

QString ServerKey(const DatabaseAttachment::Server& server) {
    return server.host.toLower() + QLatin1Char('/') + QString::number(server.port);
}

std::optional<QString> ServerKey(const QString& database) {
    const auto server = DatabaseAttachment::ServerOf(database);
    if (!server)
        return std::nullopt;
    return ServerKey(*server);
}

// Every socket of this process connected to the server, shut down: the calls waiting on them
// return as on a lost connection. Shut down, never closed: the client library closes its own
// descriptors when the attachment is detached, and a descriptor closed under it could be given
// to another file (another thread's socket) before that.
void ShutDownConnectionsTo(const QHostAddress& address, quint16 port) {
    const QHash<quint64, int> sockets = ServerAccountGate::OwnSocketDescriptors();
    for (const int fd : sockets) {
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
            (peer.ss_family != AF_INET && peer.ss_family != AF_INET6))
            continue;
        const quint16 peerPort = ntohs(peer.ss_family == AF_INET6
                                           ? reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port
                                           : reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
        const QHostAddress peerAddress(reinterpret_cast<const sockaddr*>(&peer));
        if (peerPort == port && peerAddress.isEqual(address, QHostAddress::TolerantConversion))
            ::shutdown(fd, SHUT_RDWR);
    }
}

// The attachment cut: the call under way, and every later one on it, fails as on a lost
// connection. Under the watch's lock, so the handle is still the call's. A server named by its
// address: its connections shut down; by a host name: the client library's own abort.
void CloseClientSide(Armed& entry) {
    if (entry.closed)
        return;
    if (entry.address) {
        ShutDownConnectionsTo(*entry.address, entry.port);
    } else {
        ISC_STATUS_ARRAY status{};
        fb_cancel_operation(status, &entry.handle, fb_cancel_abort);
    }
    entry.closed = true;
}

void Run(Watch& watch) {
    std::unique_lock lock(watch.mutex);
    for (;;) {
        std::optional<Clock::time_point> first;
        for (const auto& [id, entry] : watch.armed)
            if (!entry.closed && (!first || entry.deadline < *first))
                first = entry.deadline;
        if (!first) {
            watch.wake.wait(lock);
            continue;
        }
        watch.wake.wait_until(lock, *first);
        const Clock::time_point now = Clock::now();
        for (auto& [id, entry] : watch.armed) {
            if (entry.closed || entry.deadline > now)
                continue;
            CloseClientSide(entry);
            watch.away.insert(entry.server);
        }
    }
}

} // namespace

AnswerDeadline::AnswerDeadline(const QSqlDatabase& db, int limitMs) {
    const isc_db_handle handle = FirebirdStatementSet::AttachmentOf(db);
    const auto server = handle ? DatabaseAttachment::ServerOf(db.databaseName()) : std::nullopt;
    if (!server)
        return;
    Watch& watch = Shared();
    const std::lock_guard lock(watch.mutex);
    id_ = ++watch.next;
    Armed& entry = watch.armed[id_];
    entry.handle = handle;
    entry.server = ServerKey(*server);
    entry.address = server->address;
    entry.port = server->port;
    entry.deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    if (watch.away.count(entry.server) != 0) {
        CloseClientSide(entry);
        return;
    }
    if (!watch.running) {
        watch.running = true;
        std::thread([&watch] { Run(watch); }).detach();
    }
    watch.wake.notify_all();
}

AnswerDeadline::~AnswerDeadline() {
    if (id_ == 0)
        return;
    Watch& watch = Shared();
    const std::lock_guard lock(watch.mutex);
    watch.armed.erase(id_);
}

bool AnswerDeadline::Expired() const {
    if (id_ == 0)
        return false;
    Watch& watch = Shared();
    const std::lock_guard lock(watch.mutex);
    const auto found = watch.armed.find(id_);
    return found != watch.armed.end() && found->second.closed;
}

bool AnswerDeadline::IsAway(const QString& database) {
    const std::optional<QString> server = ServerKey(database);
    if (!server)
        return false;
    Watch& watch = Shared();
    const std::lock_guard lock(watch.mutex);
    return watch.away.count(*server) != 0;
}

void AnswerDeadline::Answered(const QString& database) {
    const std::optional<QString> server = ServerKey(database);
    if (!server)
        return;
    Watch& watch = Shared();
    const std::lock_guard lock(watch.mutex);
    watch.away.erase(*server);
}

} // namespace tess
