/*
 * Runs folder passes on one thread, created at the first request and joined at destruction.
 * Request sets a flag under the mutex and wakes Run, which clears it before each pass, so a
 * request made during a pass leads to another.
 */
#include "install/database-door/DatabaseModesWorker.h"

#include "install/database-door/DatabaseModes.h"

#include <csignal>
#include <pthread.h>

namespace tess {

DatabaseModesWorker::DatabaseModesWorker(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), pass_(&DatabaseModes::Restore) {}

DatabaseModesWorker::~DatabaseModesWorker() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        pending_ = false;
    }
    asked_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void DatabaseModesWorker::Request() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_ = true;
        if (!thread_.joinable()) {
            // The signals the door handles stay with its own thread.
            sigset_t all, before;
            sigfillset(&all);
            // A new thread inherits its creator's mask, so blocking comes before creation and the
            // caller's mask is put back after.
            pthread_sigmask(SIG_BLOCK, &all, &before);
            thread_ = std::thread(&DatabaseModesWorker::Run, this);
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
        }
    }
    asked_.notify_one();
}

int DatabaseModesWorker::Started() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return started_;
}

void DatabaseModesWorker::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        asked_.wait(lock, [this] { return pending_ || stopping_; });
        if (stopping_)
            return;
        pending_ = false;
        ++started_;
        // Unlocked for the pass and the signal, so Request and Started don't wait for the folder
        // walk.
        lock.unlock();
        const int changed = pass_(folder_);
        emit passed(changed);
        lock.lock();
    }
}

} // namespace tess
