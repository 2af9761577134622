#pragma once

#include "centralisation/StartSequenceReading.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace tess {

class ApplicationOutage;
class DatabaseSession;
class DatabaseThread;
class ServiceLog;
class SiteOutage;
struct ServiceParameters;

// The databases attached again while the server runs: each `reattachMs` during an outage, the
// site attached again (lost or shut down; the application's connection with it when it no
// longer answers), or the next frame let through (a lock); during an outage of the operators'
// database alone, that one attached again. Each attempt runs on the database thread, never
// more than one at a time, and its result is left aside when the databases were closed since
// (a stop, "A", a restart). Also the watchdog's outage: a step that waited `answerTimeoutSeconds`.
class DatabaseReattach : public QObject {
    Q_OBJECT
public:
    // The databases and the account to attach them with, taken on the main thread.
    using Login = std::function<StartSequenceReading::DatabaseLogin()>;
    // The reason of an outage begun by a step that waited too long (followed by the seconds).
    static constexpr int NotAnsweringText = 279;

    // `databaseGeneration`: moved by each closing of the databases.
    DatabaseReattach(const ServiceParameters& parameters, const ServiceLog& log,
                     DatabaseThread& database, SiteOutage& outage,
                     ApplicationOutage& applicationOutage, const quint64& databaseGeneration,
                     Login login, QObject* parent = nullptr);

    // Main thread: the attempts begin, every `reattachMs`, while an outage is under way.
    void Start();
    // Any thread (the database thread, the watchdog's): `Start` on the main thread.
    void StartSoon();
    void Stop() { timer_.stop(); }
    bool IsActive() const { return timer_.isActive(); }
    // Each `reattachMs` while a database is out of service. Main thread.
    void Reattach();
    // The watchdog's, on its own thread while a step waits: the outage begins with its own
    // reason; the step, its attachments ended next, then fails as against a server gone.
    void NotAnswering();

private:
    void ReattachApplicationDatabase();
    // An attempt to attach again, on the database thread (`attach` true when it did), never
    // more than one at a time; `attached` then runs on the main thread.
    void PostReattach(std::function<bool(DatabaseSession&)> attach, std::function<void()> attached);

    const ServiceParameters& parameters_;
    const ServiceLog& log_;
    DatabaseThread& database_;
    SiteOutage& outage_;
    ApplicationOutage& applicationOutage_;
    const quint64& databaseGeneration_;
    Login login_;
    QTimer timer_;
    bool inFlight_ = false;
};

} // namespace tess
