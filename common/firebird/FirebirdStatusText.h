#pragma once

#include <QString>

#include <ibase.h>

namespace tess {

// The client's messages of a failed call, joined with " - " as Qt's QIBASE driver joins them,
// then `action` after a space (the driver's own words: "Unable to execute query"), so that a
// log line reads the same whichever of the two ran the statement. Empty when the status holds
// no error.
QString FirebirdStatusText(const ISC_STATUS* status, const char* action);

// True when the status vector holds an error.
bool FirebirdFailed(const ISC_STATUS* status);

// What a failed call says of the database.
// - `Refused`: the statement or its values are refused (a constraint, a conversion, a syntax
//   error…): the same work fails again.
// - `Unavailable`: the database cannot do any work now: its attachment is lost or was never
//   made, it is shut down or read-only, the network, the server, the lock manager or the disk
//   failed.
// - `LockConflict`: a lock held by another transaction was not released within the wait (lock
//   time-out), or a deadlock or update conflict ended the wait.
// In the last two cases the same work may go through later, unchanged.
enum class FirebirdFailure { None, Refused, Unavailable, LockConflict };

// The failure a status vector holds (`None` when it holds no error). Every error code of the
// vector counts, not only the first: the engine puts the cause of a failed write after the
// failure itself.
FirebirdFailure FirebirdFailureOf(const ISC_STATUS* status);

} // namespace tess
