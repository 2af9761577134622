#include "centralisation/EventHandOver.h"

#include "centralisation/ApplicationOutage.h"
#include "centralisation/ControllerEventFrame.h"
#include "centralisation/DatabaseReattach.h"
#include "centralisation/EventStore.h"
#include "centralisation/OutageCause.h"
#include "centralisation/RefusedFrames.h"
#include "centralisation/ServiceLog.h"
#include "centralisation/SiteOutage.h"
#include "centralisation/SupervisionForwarding.h"
#include "common/firebird/FirebirdUnavailableError.h"
#include "common/platform/ExceptionChain.h"

#include <QMetaObject>
#include <QPromise>

#include <memory>
#include <optional>

namespace tess {

EventHandOver::EventHandOver(DatabaseThread& database, const ServiceLog& log,
                             const RefusedFrames& refusedFrames, SiteOutage& outage,
                             ApplicationOutage& applicationOutage,
                             SupervisionForwarding& forwarding, DatabaseReattach& reattach,
                             QObject* parent)
    : QObject(parent), database_(database), log_(log), refusedFrames_(refusedFrames),
      outage_(outage), applicationOutage_(applicationOutage), forwarding_(forwarding),
      reattach_(reattach) {}

QFuture<bool> EventHandOver::HandOver(const QByteArray& frame, int connectionId,
                                      std::function<void(bool processed)> done, bool replayed) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    Processor processor = processor_;
    database_.Post(
        [processor, frame, connectionId](DatabaseSession& session) {
            if (processor)
                processor(session, frame, connectionId);
        },
        nullptr,
        // On the database thread, once the step's transaction has ended: the gateway's record
        // goes only for an event stored, and a frame not stored is kept whole before the
        // future says it may be acknowledged.
        [this, promise, done, frame, connectionId, replayed](std::exception_ptr error) {
            // Names left out count once their event is stored: one given up comes again.
            applicationOutage_.EventEnded(error == nullptr);
            bool kept = false;
            if (!error) {
                forwarding_.ForwardPrepared();
                outage_.EventProcessed();
                // The operators' database lost under this event: attached again by the timer.
                if (applicationOutage_.IsUnderWay())
                    reattach_.StartSoon();
            } else {
                forwarding_.DropPrepared();
                kept = EventGivenUp(error, frame, connectionId != 0, replayed);
            }
            const bool processed = error == nullptr || kept;
            promise->addResult(processed);
            promise->finish();
            if (done)
                QMetaObject::invokeMethod(
                    this, [done, processed] { done(processed); }, Qt::QueuedConnection);
        },
        transactions_);
    return future;
}

bool EventHandOver::EventGivenUp(std::exception_ptr error, const QByteArray& frame,
                                 bool fromController, bool replayed) {
    QString why;
    try {
        std::rethrow_exception(error);
    } catch (const FirebirdUnavailableError& unavailable) {
        // Not logged per event: the outage has a line when it begins and one when it ends,
        // which says the cause in the log's language before the client's message.
        outage_.EventGivenUp(
            unavailable.Failure(),
            OutageCause::Told(unavailable.Message(),
                              [this](const QString& french) { return log_.Words(french); }),
            fromController);
        reattach_.StartSoon();
        // The controller keeps it and sends it again; a frame replayed from the file has no
        // controller to keep it.
        if (!replayed)
            return false;
        why = unavailable.Message();
    } catch (const RefusedRowError& refused) {
        why = refused.Message();
    } catch (...) {
        why = QStringLiteral("ProcessEvent : ") + ExceptionChain(error).join(QLatin1Char('\n'));
    }
    // Anything else would come back with the frame for ever and hold up every later event of
    // its controller: the frame is kept whole, then acknowledged.
    QString problem;
    const bool kept = refusedFrames_.Keep(frame, why, problem, replayed);
    const QString frameWords = log_.Words(QStringLiteral("centrale n° %1, compteur %2"))
                                   .arg(ControllerEventFrame::ControllerNumber(frame))
                                   .arg(RefusedFrames::CounterOf(frame));
    if (kept)
        log_.WriteLog(why + log_.Words(QStringLiteral(" ; trame gardée entière dans ")) +
                          refusedFrames_.Path() + " (" + frameWords + ")",
                      ServiceLog::Error);
    else
        log_.WriteLog(why + log_.Words(QStringLiteral(" ; trame non gardée, non acquittée (")) +
                          frameWords + ") : " + problem,
                      ServiceLog::Error);
    return kept;
}

void EventHandOver::ReplayKeptFrames() {
    QString problem;
    const std::optional<QList<QByteArray>> frames = refusedFrames_.TakeReplay(problem);
    if (!problem.isEmpty())
        log_.WriteLog(log_.Words(QStringLiteral("Trames à rejouer non lues : ")) + problem,
                      ServiceLog::Error);
    if (!frames)
        return;
    log_.WriteLog(log_.Words(QStringLiteral("Trames rejouées depuis ")) +
                      refusedFrames_.ReplayedPath() + " : " + QString::number(frames->size()),
                  ServiceLog::Information);
    // Acknowledged to nobody: each is stored, or kept again.
    for (const QByteArray& frame : *frames)
        HandOver(frame, 0, {}, true);
}

} // namespace tess
