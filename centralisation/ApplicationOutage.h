#pragma once

#include <QMutex>
#include <QString>

#include <atomic>

namespace tess {

class ServiceLog;

// The application database (Tessaline.fdb, where the operators' names are) out of service
// under the running server. Events do not need it to be stored: they are stored and
// acknowledged as usual, an operator's event with the name an operator not found gives (none),
// and the server attaches the database again by itself, so that the names come back without a
// command.
//
// The outage begins with the first lookup that finds the database unavailable: one log line,
// text 277 followed by the database's message. Meanwhile the lookups do not try it (no line per
// event); each event stored without its operator's name is counted (an event given up after
// its lookup is not: it comes again). It ends when the database is attached again, by its own
// reattach or by the site's: one log line, text 278 followed by that count.
//
// The database thread begins it, counts and, in the reattach's step, ends it; the start
// sequence ends it too, on the main thread while no event runs. Every member is safe from
// both.
class ApplicationOutage {
public:
    explicit ApplicationOutage(const ServiceLog& log);

    // A lookup found the database unavailable (its message): the first begins the outage.
    void Lost(const QString& message);
    // The event in progress goes without its operator's name.
    void NameMissed() { ++pending_; }
    // The event in progress ended: stored (its missed name counts) or given up.
    void EventEnded(bool stored) {
        const int pending = pending_.exchange(0);
        if (stored)
            missed_ += pending;
    }
    // The database attached again: the outage ends.
    void Reattached();

    bool IsUnderWay() const { return underWay_.load(); }
    int MissedNames() const { return missed_.load(); }

    static constexpr int StartText = 277;
    static constexpr int EndText = 278;

private:
    const ServiceLog& log_;
    QMutex mutex_;
    std::atomic<bool> underWay_{false};
    std::atomic<int> missed_{0};
    std::atomic<int> pending_{0};
};

} // namespace tess
