#pragma once

#include "centralisation/DatabaseThread.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>

#include <exception>
#include <functional>

namespace tess {

class ApplicationOutage;
class DatabaseReattach;
class DatabaseSession;
class RefusedFrames;
class ServiceLog;
class SiteOutage;
class SupervisionForwarding;

// The hand-over of an event to the database thread (`TService_Tessaline::ProcessEvent`), and
// what becomes of a frame not stored: a site database that cannot take the event now begins or
// continues the outage and leaves the frame with its controller (unacknowledged); anything else
// (a row refused, a decoding that throws, a commit refused) keeps the frame whole in
// `RefusedFrames` with a line in the log, and only once it is kept may it be acknowledged. Also
// the replay of the frames put back for it, once a start sequence has opened the databases.
class EventHandOver : public QObject {
    Q_OBJECT
public:
    // What runs for one frame on the database thread: decoding and storage. An exception means
    // the frame was not processed.
    using Processor =
        std::function<void(DatabaseSession& session, const QByteArray& frame, int connectionId)>;

    // The references outlive the database thread's steps (declared before it by their owner).
    EventHandOver(DatabaseThread& database, const ServiceLog& log,
                  const RefusedFrames& refusedFrames, SiteOutage& outage,
                  ApplicationOutage& applicationOutage, SupervisionForwarding& forwarding,
                  DatabaseReattach& reattach, QObject* parent = nullptr);

    void SetProcessor(Processor processor, DatabaseThread::Transactions transactions) {
        processor_ = std::move(processor);
        transactions_ = transactions;
    }

    // Runs the processor on the frame on the database thread; `done` then runs on the main
    // thread with true when the step ended normally. The future ends on the database thread
    // once the step's transaction has ended: true when committed (the gateway's record then
    // sent) or when the frame was kept whole. `replayed`: a frame of the replay file, kept again
    // whatever failed (no controller keeps it).
    QFuture<bool> HandOver(const QByteArray& frame, int connectionId,
                           std::function<void(bool processed)> done, bool replayed);
    // The frames the administrator put back for replay (`RefusedFrames::TakeReplay`), handed
    // over and acknowledged to nobody: each is stored, or kept again.
    void ReplayKeptFrames();

private:
    // On the database thread, for an event whose step failed. True when the frame was kept: it
    // may then be acknowledged.
    bool EventGivenUp(std::exception_ptr error, const QByteArray& frame, bool fromController,
                      bool replayed);

    DatabaseThread& database_;
    const ServiceLog& log_;
    const RefusedFrames& refusedFrames_;
    SiteOutage& outage_;
    ApplicationOutage& applicationOutage_;
    SupervisionForwarding& forwarding_;
    DatabaseReattach& reattach_;
    Processor processor_;
    DatabaseThread::Transactions transactions_ = DatabaseThread::Transactions::SiteOnly;
};

} // namespace tess
