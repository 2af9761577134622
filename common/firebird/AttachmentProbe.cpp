#include "common/firebird/AttachmentProbe.h"

#include "common/firebird/AnswerDeadline.h"
#include "common/firebird/FirebirdStatementSet.h"

namespace tess {

FirebirdFailure AttachmentProbe::Probe(const QSqlDatabase& db) {
    isc_db_handle handle = FirebirdStatementSet::AttachmentOf(db);
    if (handle == 0)
        return FirebirdFailure::Unavailable;
    // A server that keeps the connection and never answers is not waited for; unanswered, this
    // round trip, which waits for no lock, takes the server as away.
    const AnswerDeadline deadline(db, AnswerDeadline::DefaultMs, AnswerDeadline::Role::Probe);
    ISC_STATUS_ARRAY status{};
    const char items[] = {isc_info_attachment_id, isc_info_end};
    char answer[32];
    if (isc_database_info(status, &handle, sizeof items, items, sizeof answer, answer) == 0) {
        AnswerDeadline::Answered(db.databaseName());
        return FirebirdFailure::None;
    }
    const FirebirdFailure failure = FirebirdFailureOf(status);
    return failure == FirebirdFailure::None ? FirebirdFailure::Unavailable : failure;
}

} // namespace tess
