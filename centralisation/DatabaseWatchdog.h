#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tess {

// Watches the steps of the database thread from a thread of its own: a step that runs longer
// than the bound is waiting for a server that does not answer (stopped, hung, its host gone
// without closing the connection), which the Firebird client would wait for without end.
// `expired` then runs once for that step, on the watchdog's thread: the database thread
// ends the attachments, so that the step fails as against a server that went away. When
// `expired` answers false (the step waits on something bounded otherwise, an attachment under
// way), the step is watched again for a whole bound from then on.
//
// A bound of 0 watches nothing.
class DatabaseWatchdog {
public:
    using Clock = std::chrono::steady_clock;

    DatabaseWatchdog();
    ~DatabaseWatchdog();
    DatabaseWatchdog(const DatabaseWatchdog&) = delete;
    DatabaseWatchdog& operator=(const DatabaseWatchdog&) = delete;

    // Any thread; counts from the next step.
    void SetBound(std::chrono::milliseconds bound, std::function<bool()> expired);

    // The database thread, around each step.
    void StepBegun();
    void StepEnded();
    // The step in progress (if any) is watched for a whole bound from now on: after a wait
    // that was bounded otherwise (an attachment).
    void Restart();

    // Steps whose bound ran out since the watchdog was made (and `expired` acted on).
    int Expirations() const;

private:
    void Watch();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::chrono::milliseconds bound_{0};
    std::function<bool()> expired_;
    bool stepping_ = false;
    bool fired_ = false;
    bool quit_ = false;
    int expirations_ = 0;
    Clock::time_point deadline_;
    std::thread thread_;
};

} // namespace tess
