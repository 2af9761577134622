#include "common/firebird/AnswerDeadline.h"

#include "common/firebird/AttachmentWatch.h"
#include "common/firebird/DatabaseAttachment.h"
#include "common/firebird/FirebirdStatementSet.h"
#include "common/net/ServerAccountGate.h"

#include <algorithm>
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
    bool byAddress = false;
    AnswerDeadline::Role role = AnswerDeadline::Role::Call;
    Clock::time_point deadline;
    bool closed = false;
};

// Shared by every thread for the whole run; never destroyed, so that the watching thread, left
// running at the program's end, never meets a state gone.
struct Watch {
    std::mutex mutex;
    std::condition_variable wake;
    std::map<std::uint64_t, Armed> armed;
    // Each attachment's own sockets to its server, by inode, recorded when it was made.
    std::map<isc_db_handle, QSet<quint64>> sockets;
    std::set<QString> away;
    std::set<QString> doubt;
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

// The attachment cut: the call under way, and every later one on it, fails as on a lost
// connection. Under the watch's lock, so the handle is still the call's. Its own sockets shut
// down (never closed: the client library closes its own descriptors when the attachment is
// detached, and a descriptor closed under it could be given to another file, another thread's
// socket, before that); the client library's own abort of that attachment when none of them is
// there or the server is named by a host name.
void CloseClientSide(Watch& watch, Armed& entry) {
    if (entry.closed)
        return;
    const auto own = watch.sockets.find(entry.handle);
    if (!entry.byAddress || own == watch.sockets.end() ||
        AttachmentWatch::ShutDownSockets(own->second) == 0) {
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
            CloseClientSide(watch, entry);
            // A probe unanswered says the server is away; a call, only that it is in doubt.
            if (entry.role == AnswerDeadline::Role::Probe)
                watch.away.insert(entry.server);
            else
                watch.doubt.insert(entry.server);
        }
    }
}

} // namespace

AnswerDeadline::AnswerDeadline(const QSqlDatabase& db, int limitMs, Role role) {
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
    entry.byAddress = server->address.has_value();
    entry.role = role;
    if (role == Role::Probe && watch.doubt.count(entry.server) != 0)
        limitMs = std::min(limitMs, DoubtMs);
    entry.deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    if (watch.away.count(entry.server) != 0) {
        CloseClientSide(watch, entry);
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
    watch.doubt.erase(*server);
}

void AnswerDeadline::Attached(const QSqlDatabase& db, const QSet<quint64>& sockets) {
    const isc_db_handle handle = FirebirdStatementSet::AttachmentOf(db);
    if (handle == 0 || !DatabaseAttachment::ServerOf(db.databaseName()))
        return;
    // The record of an attachment whose sockets are all closed (detached) is let go.
    const QHash<quint64, int> open = ServerAccountGate::OwnSocketDescriptors();
    Watch& watch = Shared();
    {
        const std::lock_guard lock(watch.mutex);
        for (auto it = watch.sockets.begin(); it != watch.sockets.end();)
            if (std::none_of(it->second.begin(), it->second.end(),
                             [&open](quint64 inode) { return open.contains(inode); }))
                it = watch.sockets.erase(it);
            else
                ++it;
        // A handle given again after its attachment ended takes the new one's sockets.
        watch.sockets[handle] = sockets;
    }
    Answered(db.databaseName());
}

} // namespace tess
