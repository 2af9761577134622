#pragma once

#include "centralisation/DatabaseThread.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>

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
//
// A replay hands its frames over `ReplayPartSize` at a time, the next part once each frame of
// the last one is stored or kept, so that the database thread never holds more of them than a
// stop can wait for, and the controllers' own events go between the parts. Until it ends, every
// frame it took is in `RefusedFrames::RemainingFileName`; when it ends, that file keeps the
// frames neither stored nor kept (those a close or a stop cut off, with a line saying how many,
// and those that could not be kept again), for the next start.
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
    static constexpr int ReplayPartSize = 200;

    // The frames the administrator put back for replay, and the rest of a replay cut before
    // (`RefusedFrames::TakeReplayWithRest`), handed over part by part and acknowledged to
    // nobody: each is stored, or kept again. A replay still under way is ended first. Main
    // thread.
    void ReplayKeptFrames();
    // The databases close (a stop, "A", a restart, a site closed): no further part is handed
    // over; the replay ends once the part under way has.
    void CutReplay();
    // Once the database thread has ended (or was left to itself): the replay under way ends
    // now, what it did not store or keep left in `RefusedFrames::RemainingFileName`.
    void EndReplay();
    bool IsReplaying() const;

private:
    struct Replay;

    // The next part of the replay; its end once none is left. Main thread.
    void HandOverReplayPart();
    // The replay's end: the frames left written, a line when some are.
    void FinishReplay(Replay& replay);
    QFuture<bool> HandOverStep(const QByteArray& frame, int connectionId,
                               std::function<void(bool processed)> done, bool replayed,
                               std::function<void(bool processed)> ended);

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
    // The replay under way (also read on the database thread, under its lock).
    std::shared_ptr<Replay> replay_;
};

} // namespace tess
