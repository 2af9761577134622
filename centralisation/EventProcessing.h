#pragma once

#include "centralisation/DecodedEvent.h"
#include "centralisation/EventDecoder.h"

#include <QByteArray>

namespace tess {

class ApplicationOutage;
class DatabaseSession;
class ServiceLog;
class SupervisionForwarding;

// What the service's `ProcessEvent` runs on the database thread for each accepted frame and
// each connection event: `IsKnownEvent`, then `DecodeEvent` and `StoreEvent`. An event code
// that is not in the catalogue is neither decoded nor stored; the frame is acknowledged all the
// same. A row that the database refuses is tried once more fitted to its columns; when that
// fails too, `RefusedRowError` is thrown (its message: text 260 and the database's), so that
// nothing of the event is committed, neither the supervision tables nor the gateway's record:
// the service keeps the frame whole (`RefusedFrames`) before acknowledging it. After the store,
// the supervision tables and the gateway's event record (`SupervisionForwarding`, when given;
// the workstation's in-process server has none). A site database that cannot do the work
// now (lost, shut down, a lock not released within the lock time-out) throws
// `FirebirdUnavailableError` from the first statement that meets it: the event is given up whole,
// unlogged, its record dropped, to come again. A frame sent again whose row was committed already
// (`EventStore::IsRepeated`) is taken as stored: no second row. The application database out of
// service
// (`ApplicationOutage`, when given) leaves the operator's name out and holds nothing up.
//
// Every site statement goes through the session's statements kept prepared
// (`DatabaseSession::SiteStatements`), in the event's transaction when the step runs in it
// (`DatabaseThread::Transactions::SiteStatements`); otherwise the processing takes a transaction
// of its own for them and commits it at its end: one commit per event either way.
class EventProcessing {
public:
    struct Result {
        bool known = false;
        bool stored = false;
        // The frame was its controller's last one stored already (sent again after a commit
        // whose answer was lost): no second row, nothing forwarded again.
        bool repeated = false;
        DecodedEvent event;
    };

    explicit EventProcessing(const ServiceLog& log, EventDecoder::Clock clock = {},
                             SupervisionForwarding* forwarding = nullptr,
                             ApplicationOutage* applicationOutage = nullptr);

    // Over the session's connections and event catalogue. Throws `FirebirdUnavailableError`
    // when the site database cannot do the work now, and when the transaction it took itself
    // cannot commit (the event is then not processed, as when the step's commit is refused).
    // In its own transaction the gateway's record goes after its commit; in the step's, the
    // step's committer sends it (`SupervisionForwarding::ForwardPrepared`).
    Result ProcessEvent(DatabaseSession& session, const QByteArray& frame) const;

    // The form `TService_Tessaline::SetEventProcessor` takes.
    void operator()(DatabaseSession& session, const QByteArray& frame, int connectionId) const;

private:
    const ServiceLog& log_;
    EventDecoder::Clock clock_;
    SupervisionForwarding* forwarding_;
    ApplicationOutage* applicationOutage_;
};

} // namespace tess
