/*
 * Runs a worker thread that owns a cloned connection and the TUserRecord on it, fed through a
 * bounded queue. Hand appends answers, Run takes them off and stores them, and Stop asks for the
 * end and joins. The mutex guards the queue, flags, error and notes. One condition variable serves
 * both directions, so each wait tests its own predicate.
 */
#include "workstation/link/UserReadStore.h"

#include "common/firebird/DatabaseAttachment.h"
#include "common/records/TRecordError.h"
#include "common/records/TUserRecord.h"

#include <QSqlError>
#include <atomic>
#include <optional>
#include <utility>

namespace tess {
namespace {

QString NewConnectionName() {
    // Qt replaces a connection whose name is reused, so stores alive together need different
    // names. The atomic counter gives tess-user-read-1, then tess-user-read-2, whichever thread
    // asks.
    static std::atomic<int> counter{0};
    return QStringLiteral("tess-user-read-%1").arg(++counter);
}

} // namespace

UserReadStore::UserReadStore(const QSqlDatabase& site) {
    thread_ = std::thread(&UserReadStore::Run, this, site.connectionName(), NewConnectionName());
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ready_ || finished_; });
    if (!error_)
        return;
    // The worker still needs the mutex to set finished_, so it is released before the join. The
    // join must precede the throw: the destructor does not run when a constructor throws, and
    // destroying a joinable std::thread terminates the program.
    lock.unlock();
    thread_.join();
    std::rethrow_exception(error_);
}

UserReadStore::~UserReadStore() {
    Close();
}

void UserReadStore::Close() {
    Stop(false);
}

void UserReadStore::Run(const QString& source, const QString& name) {
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(source, name);
        std::optional<TUserRecord> record;
        try {
            QString refusal;
            if (!DatabaseAttachment::Open(db, refusal))
                throw TRecordError(TUserRecord::InfoIndex,
                                   refusal.isEmpty() ? db.lastError().text() : refusal);
            record.emplace(db);
            record->StartRead();
        } catch (...) {
            std::lock_guard lock(mutex_);
            error_ = std::current_exception();
        }
        std::unique_lock lock(mutex_);
        ready_ = true;
        changed_.notify_all();
        while (!error_) {
            // A request to end wakes the wait but does not leave the loop by itself: the break
            // needs an empty queue, so answers already handed over are stored first.
            changed_.wait(lock, [this] { return !waiting_.empty() || ending_; });
            if (waiting_.empty())
                break;
            const Answer answer = std::move(waiting_.front());
            waiting_.pop_front();
            changed_.notify_all();
            // Stored without the lock, so Hand can keep queueing during the database work.
            lock.unlock();
            std::exception_ptr error;
            try {
                record->Store(answer.counter, answer.bytes);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            notes_ += record->Report().Notes();
            error_ = error;
        }
        waiting_.clear();
        const bool commit = commit_ && !error_;
        lock.unlock();
        if (record) {
            std::exception_ptr error;
            try {
                if (commit)
                    record->Finish();
            } catch (...) {
                error = std::current_exception();
            }
            // What a failure or a stop left held is kept.
            record->Close();
            record.reset();
            lock.lock();
            if (!error_)
                error_ = error;
            lock.unlock();
        }
        db.close();
    }
    // Qt wants no QSqlDatabase or query left on a connection when it is removed, hence the inner
    // block that destroys record and db first.
    QSqlDatabase::removeDatabase(name);
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
}

void UserReadStore::Hand(int counter, const QByteArray& answer) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] {
        return error_ || finished_ || static_cast<int>(waiting_.size()) < MaxWaiting;
    });
    if (error_)
        std::rethrow_exception(error_);
    if (finished_)
        throw TRecordError(TUserRecord::InfoIndex, QStringLiteral("the user store has ended"));
    waiting_.push_back({counter, answer});
    changed_.notify_all();
}

void UserReadStore::Finish() {
    Stop(true);
    ThrowError();
}

void UserReadStore::Stop(bool commit) {
    {
        std::lock_guard lock(mutex_);
        // The first call decides commit_. The destructor's Close after a Finish changes nothing
        // and finds no thread to join.
        if (!finished_ && !ending_) {
            commit_ = commit;
            ending_ = true;
            changed_.notify_all();
        }
    }
    if (thread_.joinable())
        thread_.join();
}

void UserReadStore::ThrowError() {
    std::lock_guard lock(mutex_);
    if (error_)
        std::rethrow_exception(error_);
}

QList<TRecordReport::Note> UserReadStore::TakeNotes() {
    std::lock_guard lock(mutex_);
    return std::exchange(notes_, {});
}

} // namespace tess
