#include "common/firebird/FirebirdTransaction.h"

#include <QByteArray>

namespace tess {

FirebirdTransaction::~FirebirdTransaction() {
    Rollback();
}

bool FirebirdTransaction::Start(isc_db_handle attachment, QString& error, Isolation isolation,
                                int lockTimeoutSeconds) {
    failure_ = FirebirdFailure::None;
    if (handle_ != 0) {
        error = QStringLiteral("a transaction is already running");
        failure_ = FirebirdFailure::Refused;
        return false;
    }
    // Without a lock time-out and in the default isolation, the engine's default parameters
    // (concurrency, waiting for locks, read-write), as the driver starts its own.
    QByteArray parameters;
    if (isolation == Isolation::ReadCommitted || lockTimeoutSeconds > 0) {
        parameters += char(isc_tpb_version3);
        parameters += char(isc_tpb_write);
        parameters += char(isc_tpb_wait);
        if (isolation == Isolation::ReadCommitted) {
            parameters += char(isc_tpb_read_committed);
            parameters += char(isc_tpb_rec_version);
        } else {
            parameters += char(isc_tpb_concurrency);
        }
        if (lockTimeoutSeconds > 0) {
            // The clump's length, then the number, least significant byte first.
            parameters += char(isc_tpb_lock_timeout);
            parameters += char(4);
            for (int shift = 0; shift < 32; shift += 8)
                parameters += char((quint32(lockTimeoutSeconds) >> shift) & 0xFF);
        }
    }
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, &handle_, 1, &attachment, short(parameters.size()),
                          parameters.isEmpty() ? nullptr : parameters.constData());
    if (FirebirdFailed(status)) {
        error = FirebirdStatusText(status, "Could not start transaction");
        failure_ = FirebirdFailureOf(status);
        handle_ = 0;
        return false;
    }
    return true;
}

bool FirebirdTransaction::Commit(QString& error) {
    if (handle_ == 0) {
        error = QStringLiteral("no transaction is running");
        failure_ = FirebirdFailure::Refused;
        return false;
    }
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &handle_);
    failure_ = FirebirdFailureOf(status);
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
