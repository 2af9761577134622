#include "centralisation/DatabaseReattach.h"

#include "centralisation/ApplicationOutage.h"
#include "centralisation/DatabaseThread.h"
#include "centralisation/ServiceLog.h"
#include "centralisation/ServiceParameters.h"
#include "centralisation/SiteOutage.h"

#include <QMetaObject>

#include <memory>

namespace tess {

DatabaseReattach::DatabaseReattach(const ServiceParameters& parameters, const ServiceLog& log,
                                   DatabaseThread& database, SiteOutage& outage,
                                   ApplicationOutage& applicationOutage,
                                   const quint64& databaseGeneration, Login login, QObject* parent)
    : QObject(parent), parameters_(parameters), log_(log), database_(database), outage_(outage),
      applicationOutage_(applicationOutage), databaseGeneration_(databaseGeneration),
      login_(std::move(login)) {
    timer_.setInterval(parameters_.reattachMs);
    connect(&timer_, &QTimer::timeout, this, &DatabaseReattach::Reattach);
}

void DatabaseReattach::StartSoon() {
    QMetaObject::invokeMethod(
        this, [this] { Start(); }, Qt::QueuedConnection);
}

void DatabaseReattach::Start() {
    if ((outage_.IsUnderWay() || applicationOutage_.IsUnderWay()) && !timer_.isActive())
        timer_.start();
}

void DatabaseReattach::NotAnswering() {
    // On the watchdog's thread, while a step waits: the outage begins with its own reason; the
    // step, its attachments ended next, then fails as against a server gone.
    outage_.EventGivenUp(
        FirebirdFailure::Unavailable,
        log_.Text(NotAnsweringText) + QString::number(parameters_.answerTimeoutSeconds), false);
    QMetaObject::invokeMethod(
        this, [this] { Start(); }, Qt::QueuedConnection);
}

void DatabaseReattach::Reattach() {
    const bool site = outage_.IsUnderWay();
    if (!site && !applicationOutage_.IsUnderWay()) {
        timer_.stop();
        return;
    }
    if (inFlight_)
        return;
    if (!site || !outage_.IsRefusing()) {
        if (applicationOutage_.IsUnderWay())
            ReattachApplicationDatabase();
        return;
    }
    // After a lock the attachment stands: the next frame tries again.
    if (outage_.Failure() == FirebirdFailure::LockConflict) {
        outage_.Resume();
        return;
    }
    // Off the main thread: attaching to a server that does not answer may take long, and the
    // controllers are answered "BUSY" meanwhile.
    PostReattach(
        [this, login = login_()](DatabaseSession& session) {
            QString error;
            bool applicationBack = false;
            if (!session.Reattach(login.site, login.application, login.user, login.password, error,
                                  &applicationBack) ||
                session.IsAbandoned())
                return false;
            // The operators' names come back with the site, before its first event: the
            // operators' outage ends in this step.
            if (applicationBack)
                applicationOutage_.Reattached();
            return true;
        },
        [this] { outage_.Reattached(); });
}

void DatabaseReattach::ReattachApplicationDatabase() {
    // The operators' database alone: the events go on meanwhile; the catalogue in memory stays.
    // The outage ends in the step, before the next event's.
    PostReattach(
        [this, login = login_()](DatabaseSession& session) {
            QString error;
            if (!session.OpenApplication(login.application, login.user, login.password, error) ||
                session.IsAbandoned())
                return false;
            applicationOutage_.Reattached();
            return true;
        },
        {});
}

void DatabaseReattach::PostReattach(std::function<bool(DatabaseSession&)> attach,
                                    std::function<void()> attached) {
    inFlight_ = true;
    auto done = std::make_shared<bool>(false);
    database_.Post(
        [done, attach = std::move(attach),
         ticket = database_.OpeningTicket()](DatabaseSession& session) {
            session.TakeOpeningTicket(ticket);
            *done = attach(session);
        },
        this,
        [this, done, attached = std::move(attached),
         generation = databaseGeneration_](std::exception_ptr) {
            inFlight_ = false;
            // A close since then (stop, "A", restart) leaves the result aside.
            if (generation == databaseGeneration_ && *done && attached)
                attached();
        },
        DatabaseThread::Transactions::None);
}

} // namespace tess
