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
// event); each event left without its operator's name is counted. It ends when the database is
// attached again: one log line, text 278 followed by that count.
//
// The database thread begins it and counts; the main thread's reattach ends it. Every member
// is safe from both.
class ApplicationOutage {
public:
    explicit ApplicationOutage(const ServiceLog& log);

    // A lookup found the database unavailable (its message): the first begins the outage.
    void Lost(const QString& message);
    // An operator's event stored without the name while the outage runs.
    void NameMissed() { ++missed_; }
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
};

} // namespace tess
