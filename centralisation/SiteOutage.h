#pragma once

#include "common/firebird/FirebirdStatusText.h"

#include <QMutex>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>

namespace tess {

class ServiceLog;

// The site database out of service under the running server: lost or shut down (the server
// attaches again by itself), or holding the event's write behind a lock longer than the lock
// time-out (the server tries again). Meanwhile no event is acknowledged: a controller deletes
// an acknowledged event from its memory, so an event that cannot be stored must stay with it.
//
// The outage begins with the first event given up: one log line, text 274 followed by the
// database's message. While it refuses, every frame is answered "BUSY" without being tried and
// counted; the server lets frames be tried again once it has attached the site again
// (`Reattached`) or, after a lock, at its next attempt (`Resume`). The outage ends once an event
// has gone through since the last one given up and that one is a quiet period old: one log line,
// text 275 followed by the number of frames refused, written by the event that finds it so or,
// when no event comes by then, by a timer of its own at the end of the quiet period, whatever
// began the outage. The quiet period outlasts a lock wait and the pace of the attempts, so that
// a lock on some rows only, which lets the other events through between two attempts, still
// makes one outage; nothing is logged per event.
//
// The database thread reports events given up and processed; the main thread refuses frames,
// resumes and reattaches. Every member is safe from both. The timer belongs to the thread that
// makes the outage (the main thread, whose event loop runs it).
class SiteOutage {
public:
    using Clock = std::chrono::steady_clock;

    SiteOutage(const ServiceLog& log, std::chrono::milliseconds quietPeriod);

    // An event given up because the site database could not take it now (`Unavailable` or
    // `LockConflict`, with the database's message). The first begins the outage; frames are
    // refused until `Resume` or `Reattached`. `frame`: a controller's frame (counted), not a
    // connection event.
    void EventGivenUp(FirebirdFailure failure, const QString& message, bool frame);
    // A frame answered "BUSY" without being tried.
    void FrameRefused();
    // An event went through: the outage ends when the last one given up is a quiet period old,
    // now or at the end of the quiet period.
    void EventProcessed();
    // The site database attached again: frames are tried again.
    void Reattached() { refusing_.store(false); }
    // After a lock: frames are tried again.
    void Resume() { refusing_.store(false); }

    // Frames are refused now.
    bool IsRefusing() const { return refusing_.load(); }
    // An outage began and has not ended.
    bool IsUnderWay() const { return underWay_.load(); }
    // What gave the last event up: the site lost (attach again) or a lock (try again).
    FirebirdFailure Failure() const;
    // Frames refused since the outage began.
    int RefusedFrames() const { return refused_.load(); }

    // Log texts of the outage's start and end.
    static constexpr int StartText = 274;
    static constexpr int EndText = 275;

private:
    // Ends the outage when an event went through since the last one given up, a quiet period
    // ago; otherwise the time left until then (zero when no event went through).
    std::chrono::milliseconds EndIfQuiet();

    const ServiceLog& log_;
    const std::chrono::milliseconds quietPeriod_;
    mutable QMutex mutex_;
    std::atomic<bool> underWay_{false};
    std::atomic<bool> refusing_{false};
    std::atomic<int> refused_{0};
    Clock::time_point lastGivenUp_;
    FirebirdFailure failure_ = FirebirdFailure::None;
    bool processedSinceGivenUp_ = false;
    QTimer endTimer_;
};

} // namespace tess
