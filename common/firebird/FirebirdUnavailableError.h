#pragma once

#include "common/firebird/FirebirdStatusText.h"
#include "common/platform/ExceptionChain.h"

namespace tess {

// A piece of work given up because the database could not do it now (`Unavailable`) or a lock
// held by another transaction was not released in time (`LockConflict`): the same work may go
// through later, unchanged. Its message is the client's.
class FirebirdUnavailableError : public TessalineError {
public:
    FirebirdUnavailableError(const QString& message, FirebirdFailure failure)
        : TessalineError(message), failure_(failure) {}
    FirebirdFailure Failure() const { return failure_; }

private:
    FirebirdFailure failure_;
};

} // namespace tess
