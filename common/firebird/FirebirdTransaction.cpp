#include "common/firebird/FirebirdTransaction.h"

#include "common/firebird/FirebirdStatusText.h"

namespace tess {

FirebirdTransaction::~FirebirdTransaction() {
    Rollback();
}

bool FirebirdTransaction::Start(isc_db_handle attachment, QString& error) {
    if (handle_ != 0) {
        error = QStringLiteral("a transaction is already running");
        return false;
    }
    ISC_STATUS_ARRAY status;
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
