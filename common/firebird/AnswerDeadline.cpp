#include "common/firebird/AnswerDeadline.h"

#include "common/firebird/DatabaseAttachment.h"
#include "common/firebird/FirebirdStatementSet.h"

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

std::optional<QString> ServerKey(const QString& database) {
    const auto server = DatabaseAttachment::ServerOf(database);
    if (!server)
        return std::nullopt;
    return server->host.toLower() + QLatin1Char('/') + QString::number(server->port);
}

// The client side of the attachment closed at once: the call under way, and every later one on
// it, fails as on a lost connection. Under the watch's lock, so the handle is still the call's.
void CloseClientSide(Armed& entry) {
    if (entry.closed)
        return;
    ISC_STATUS_ARRAY status{};
    fb_cancel_operation(status, &entry.handle, fb_cancel_abort);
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
    const std::optional<QString> server = handle ? ServerKey(db.databaseName()) : std::nullopt;
    if (!server)
        return;
    Watch& watch = Shared();
    const std::lock_guard lock(watch.mutex);
    id_ = ++watch.next;
    Armed& entry = watch.armed[id_];
    entry.handle = handle;
    entry.server = *server;
    entry.deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    if (watch.away.count(*server) != 0) {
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
