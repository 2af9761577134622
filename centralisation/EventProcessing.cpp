#include "centralisation/EventProcessing.h"

#include "centralisation/DatabaseSession.h"
#include "centralisation/EventStore.h"
#include "centralisation/ServiceLog.h"
#include "centralisation/SupervisionForwarding.h"
#include "common/platform/ExceptionChain.h"

namespace tess {

EventProcessing::EventProcessing(const ServiceLog& log, EventDecoder::Clock clock,
                                 SupervisionForwarding* forwarding,
                                 ApplicationOutage* applicationOutage)
    : log_(log), clock_(std::move(clock)), forwarding_(forwarding),
      applicationOutage_(applicationOutage) {}

EventProcessing::Result EventProcessing::ProcessEvent(DatabaseSession& session,
                                                      const QByteArray& frame) const {
    Result result;
    FirebirdStatementSet& site = session.SiteStatements();
    EventDecoder decoder(
        session.cnxApplication(), site, [&session](int code) { return session.FindEvent(code); },
        log_, clock_, applicationOutage_);
    // Event code: class (byte 14) x 100 + action (byte 15); bytes past the frame read 0.
    const auto byte = [&frame](int i) { return i < frame.size() ? int(quint8(frame[i])) : 0; };
    const int code = byte(14) * 100 + byte(15);
    const QSqlRecord* row = decoder.IsKnownEvent(code);
    if (!row)
        return result;
    result.known = true;
    // Outside the step's own unit (a step in the driver's transaction, a test): one of its own,
    // whose commit also sends the gateway's record. Not begun (the site is closed or lost), the
    // first statement gives the event up.
    QString error;
    const bool own = !site.InTransaction() && site.IsAttached() && site.Begin(error);
    try {
        decoder.DecodeEvent(frame, *row, result.event);
        EventStore store(site, log_);
        // Stored already, its acknowledgement lost: acknowledged again, not stored twice.
        result.repeated = store.IsRepeated(result.event);
        result.stored = result.repeated || store.StoreEvent(result.event);
        // Not stored, nothing of it is committed: the service keeps the frame whole instead.
        if (!result.stored)
            throw RefusedRowError(store.Refusal());
        if (forwarding_ && !result.repeated)
            forwarding_->UpdateSupervisionAndForward(site, result.event, frame);
    } catch (...) {
        if (own)
            site.Rollback();
        if (forwarding_)
            forwarding_->DropPrepared();
        throw;
    }
    if (own) {
        if (!site.Commit(error)) {
            if (forwarding_)
                forwarding_->DropPrepared();
            site.ThrowIfUnavailable(error);
            throw TessalineError(error);
        }
        if (forwarding_)
            forwarding_->ForwardPrepared();
    }
    return result;
}

void EventProcessing::operator()(DatabaseSession& session, const QByteArray& frame,
                                 int /*connectionId*/) const {
    ProcessEvent(session, frame);
}

} // namespace tess
