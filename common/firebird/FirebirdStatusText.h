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

} // namespace tess
