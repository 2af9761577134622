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
#include <QMutex>
#include <QMutexLocker>
#include <QPromise>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>

namespace tess {

struct EventHandOver::Replay {
    QMutex mutex;
    QList<QByteArray> frames;
    QList<QByteArray> lines;
    // The first frame not handed over yet.
    qsizetype next = 0;
    // Handed over, not ended yet.
    QSet<qsizetype> inFlight;
    // Ended neither stored nor kept again.
    QList<qsizetype> notKept;
    bool cut = false;
    bool ended = false;
};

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
    return HandOverStep(frame, connectionId, std::move(done), replayed, {});
}

QFuture<bool> EventHandOver::HandOverStep(const QByteArray& frame, int connectionId,
                                          std::function<void(bool processed)> done, bool replayed,
                                          std::function<void(bool processed)> ended) {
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
        [this, promise, done, ended, frame, connectionId, replayed](std::exception_ptr error) {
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
            if (ended)
                ended(processed);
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
    EndReplay();
    QString problem;
    std::optional<RefusedFrames::Replay> taken = refusedFrames_.TakeReplayWithRest(problem);
    if (!problem.isEmpty())
        log_.WriteLog(log_.Words(QStringLiteral("Trames à rejouer non lues : ")) + problem,
                      ServiceLog::Error);
    if (!taken)
        return;
    if (taken->rest > 0)
        log_.WriteLog(log_.Words(QStringLiteral("Trames rejouées depuis ")) +
                          refusedFrames_.RemainingPath() + " : " + QString::number(taken->rest),
                      ServiceLog::Information);
    if (taken->fileTaken)
        log_.WriteLog(log_.Words(QStringLiteral("Trames rejouées depuis ")) +
                          refusedFrames_.ReplayedPath() + " : " +
                          QString::number(taken->frames.size() - taken->rest),
                      ServiceLog::Information);
    replay_ = std::make_shared<Replay>();
    replay_->frames = std::move(taken->frames);
    replay_->lines = std::move(taken->lines);
    HandOverReplayPart();
}

void EventHandOver::HandOverReplayPart() {
    const std::shared_ptr<Replay> replay = replay_;
    if (!replay)
        return;
    QList<qsizetype> part;
    {
        QMutexLocker lock(&replay->mutex);
        if (replay->ended || !replay->inFlight.isEmpty())
            return;
        if (!replay->cut && replay->next < replay->frames.size()) {
            const qsizetype end =
                std::min<qsizetype>(replay->next + ReplayPartSize, replay->frames.size());
            for (qsizetype i = replay->next; i < end; ++i) {
                part << i;
                replay->inFlight.insert(i);
            }
            replay->next = end;
        }
    }
    if (part.isEmpty()) {
        FinishReplay(*replay);
        return;
    }
    // Acknowledged to nobody: each is stored, or kept again. The next part goes once each of
    // this one has ended.
    for (const qsizetype i : part)
        HandOverStep(replay->frames.at(i), 0, {}, true, [this, replay, i](bool processed) {
            QMutexLocker lock(&replay->mutex);
            if (replay->ended)
                return;
            replay->inFlight.remove(i);
            if (!processed)
                replay->notKept << i;
            if (replay->inFlight.isEmpty())
                QMetaObject::invokeMethod(
                    this,
                    [this, replay] {
                        if (replay_ == replay)
                            HandOverReplayPart();
                    },
                    Qt::QueuedConnection);
        });
}

void EventHandOver::CutReplay() {
    const std::shared_ptr<Replay> replay = replay_;
    if (!replay)
        return;
    {
        QMutexLocker lock(&replay->mutex);
        replay->cut = true;
        if (!replay->inFlight.isEmpty())
            return;
    }
    FinishReplay(*replay);
}

void EventHandOver::EndReplay() {
    if (const std::shared_ptr<Replay> replay = replay_)
        FinishReplay(*replay);
}

bool EventHandOver::IsReplaying() const {
    return replay_ != nullptr;
}

void EventHandOver::FinishReplay(Replay& replay) {
    if (replay_.get() == &replay)
        replay_.reset();
    QList<QByteArray> left;
    qsizetype cutOff = 0;
    {
        QMutexLocker lock(&replay.mutex);
        if (replay.ended)
            return;
        replay.ended = true;
        // A frame whose step has not ended (dropped by a stop that could not wait) stays too.
        QList<qsizetype> indices = replay.notKept + replay.inFlight.values();
        for (qsizetype i = replay.next; i < replay.frames.size(); ++i)
            indices << i;
        std::sort(indices.begin(), indices.end());
        for (const qsizetype i : indices)
            left << replay.lines.at(i);
        cutOff = replay.inFlight.size() + (replay.frames.size() - replay.next);
    }
    QString problem;
    if (!refusedFrames_.KeepRemaining(left, problem))
        log_.WriteLog(log_.Words(QStringLiteral("Trames restantes non réécrites : ")) + problem,
                      ServiceLog::Error);
    if (cutOff > 0)
        log_.WriteLog(log_.Words(QStringLiteral("Rejeu des trames interrompu : %1 trame(s) "
                                                "restent à rejouer, gardées dans %2"))
                          .arg(cutOff)
                          .arg(refusedFrames_.RemainingPath()),
                      ServiceLog::Warning);
}

} // namespace tess
