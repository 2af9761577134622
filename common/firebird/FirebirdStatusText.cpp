/*
 * Turns a client status vector into a log text and into a verdict on whether the same work is
 * worth trying again. Both paths first ask FirebirdFailed and stop there on a success. The text
 * comes from the client's own interpreter, while the verdict walks the raw vector and sorts its
 * codes with the two predicates.
 */
#include "common/firebird/FirebirdStatusText.h"

namespace tess {

namespace {

bool IsUnavailableCode(ISC_STATUS code) {
    switch (code) {
    case isc_bad_db_handle:
    case isc_bad_trans_handle:
    case isc_io_error:
    case isc_sys_request:
    case isc_unavailable:
    case isc_connect_reject:
    case isc_no_lock_mgr:
    case isc_lockmanerr:
    case isc_shutinprog:
    case isc_shutdown:
    case isc_conn_lost:
    case isc_network_error:
    case isc_net_lookup_err:
    case isc_net_init_error:
    case isc_net_connect_err:
    case isc_net_connect_listen_err:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_net_server_shutdown:
    case isc_lost_db_connection:
    case isc_read_only_database:
    case isc_cancelled:
    case isc_att_shutdown:
    case isc_shutdown_timeout:
        return true;
    default:
        return false;
    }
}

bool IsLockConflictCode(ISC_STATUS code) {
    return code == isc_deadlock || code == isc_lock_conflict || code == isc_update_conflict ||
           code == isc_lock_timeout || code == isc_concurrent_transaction;
}

} // namespace

bool FirebirdFailed(const ISC_STATUS* status) {
    // A success has 0 in the second element, even when warnings follow it.
    return status[0] == 1 && status[1] > 0;
}

QString FirebirdStatusText(const ISC_STATUS* status, const char* action) {
    if (!FirebirdFailed(status))
        return QString();
    QString text;
    char buffer[512];
    const ISC_STATUS* cursor = status;
    // Each call writes one message and moves `cursor` on, so `status` itself stays at the start
    // for the caller.
    while (fb_interpret(buffer, sizeof buffer, &cursor)) {
        if (!text.isEmpty())
            text += QLatin1String(" - ");
        text += QString::fromUtf8(buffer);
    }
    if (action && *action)
        text += QLatin1Char(' ') + QLatin1String(action);
    return text;
}

FirebirdFailure FirebirdFailureOf(const ISC_STATUS* status) {
    if (!FirebirdFailed(status))
        return FirebirdFailure::None;
    bool lockConflict = false;
    // Pairs of argument type and value, a counted string taking two values.
    for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
        const ISC_STATUS type = *p++;
        if (type == isc_arg_cstring) {
            // Skips length and pointer; read as a pair, the pointer would pass for the next type.
            p += 2;
            continue;
        }
        const ISC_STATUS value = *p++;
        if (type != isc_arg_gds)
            continue;
        // Outranks a lock conflict wherever it stands: isc_deadlock followed by isc_net_read_err
        // gives Unavailable. Hence a conflict is only noted below, and the walk goes on.
        if (IsUnavailableCode(value))
            return FirebirdFailure::Unavailable;
        lockConflict = lockConflict || IsLockConflictCode(value);
    }
    return lockConflict ? FirebirdFailure::LockConflict : FirebirdFailure::Refused;
}

} // namespace tess
