/*
 * Two threads share the step's flags, bound and deadline under one mutex. The database thread arms
 * and disarms the step, and the watching thread sleeps until the deadline unless the condition
 * variable wakes it. On expiry it calls the handler, then either counts the expiration or arms the
 * step again.
 */
#include "centralisation/DatabaseWatchdog.h"

namespace tess {

DatabaseWatchdog::DatabaseWatchdog() : thread_([this] { Watch(); }) {}

DatabaseWatchdog::~DatabaseWatchdog() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void DatabaseWatchdog::SetBound(std::chrono::milliseconds bound, std::function<bool()> expired) {
    std::lock_guard lock(mutex_);
    bound_ = bound;
    expired_ = std::move(expired);
}

void DatabaseWatchdog::StepBegun() {
    {
        std::lock_guard lock(mutex_);
        if (bound_.count() <= 0)
            return;
        stepping_ = true;
        fired_ = false;
        deadline_ = Clock::now() + bound_;
    }
    changed_.notify_all();
}

void DatabaseWatchdog::Restart() {
    {
        std::lock_guard lock(mutex_);
        if (!stepping_)
            return;
        fired_ = false;
        deadline_ = Clock::now() + bound_;
    }
    changed_.notify_all();
}

void DatabaseWatchdog::StepEnded() {
    std::lock_guard lock(mutex_);
    stepping_ = false;
}

int DatabaseWatchdog::Expirations() const {
    std::lock_guard lock(mutex_);
    return expirations_;
}

void DatabaseWatchdog::Watch() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (!stepping_ || fired_) {
            changed_.wait(lock);
            continue;
        }
        const Clock::time_point deadline = deadline_;
        // A wake before the deadline may mean a new step, a restart or the end, so the loop reads
        // the state afresh.
        if (changed_.wait_until(lock, deadline) != std::cv_status::timeout)
            continue;
        // Still the same step, past its bound.
        if (quit_ || !stepping_ || fired_ || deadline_ != deadline)
            continue;
        fired_ = true;
        const std::function<bool()> expired = expired_;
        // The handler runs unlocked, so the database thread can end or restart the step meanwhile.
        lock.unlock();
        const bool acted = !expired || expired();
        lock.lock();
        if (acted) {
            ++expirations_;
        } else if (stepping_ && deadline_ == deadline) {
            // Not this time: the same step is watched again from now.
            fired_ = false;
            // The unchanged deadline proves that no newer step's deadline is overwritten here.
            deadline_ = Clock::now() + bound_;
        }
    }
}

} // namespace tess
