#include "common/firebird/FirebirdTransaction.h"

#include "common/firebird/FirebirdStatusText.h"

namespace tess {

FirebirdTransaction::~FirebirdTransaction() {
    Rollback();
}

bool FirebirdTransaction::Start(isc_db_handle attachment, QString& error, Isolation isolation) {
    if (handle_ != 0) {
        error = QStringLiteral("a transaction is already running");
        return false;
    }
    ISC_STATUS_ARRAY status;
    static const char ReadCommitted[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_wait,
                                         isc_tpb_read_committed, isc_tpb_rec_version};
    if (isolation == Isolation::ReadCommitted)
        isc_start_transaction(status, &handle_, 1, &attachment, short(sizeof ReadCommitted),
                              ReadCommitted);
    else
        isc_start_transaction(status, &handle_, 1, &attachment, 0, nullptr);
    if (FirebirdFailed(status)) {
        error = FirebirdStatusText(status, "Could not start transaction");
        handle_ = 0;
        return false;
    }
    return true;
}

bool FirebirdTransaction::Commit(QString& error) {
    if (handle_ == 0) {
        error = QStringLiteral("no transaction is running");
        return false;
    }
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &handle_);
    if (!FirebirdFailed(status)) {
        handle_ = 0;
        return true;
    }
    error = FirebirdStatusText(status, "Unable to commit transaction");
    Rollback();
    return false;
}

void FirebirdTransaction::Rollback() {
    if (handle_ == 0)
        return;
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &handle_);
    // Refused (the attachment is gone), the handle is no use any more either.
    handle_ = 0;
}

} // namespace tess
