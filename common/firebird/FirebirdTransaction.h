#pragma once

#include "common/firebird/FirebirdStatusText.h"

#include <QString>

#include <ibase.h>

namespace tess {

// A transaction of its own on an attachment made by Qt's QIBASE driver (the attachment handle
// its `QSqlDriver::handle()` gives), for statements kept prepared across transactions
// (`FirebirdStatement`): the driver binds a query to the transaction it was prepared in, so a
// query of its kept for the next transaction fails there. Read-write and waiting for locks; by
// default in the engine's default isolation, as the driver starts its own (concurrency: one
// snapshot for the whole transaction), or read committed (each statement reads what is
// committed when it runs; a row another transaction changed and committed meanwhile is
// updated, not refused as an update conflict).
//
// A lock held by another transaction is waited for as long as it is held, unless a lock
// time-out is given: the statement that waits longer fails then (`FirebirdFailure::LockConflict`).
//
// Only the thread of the connection uses it. Left running, the destructor rolls it back.
class FirebirdTransaction {
public:
    enum class Isolation { Concurrency, ReadCommitted };

    FirebirdTransaction() = default;
    ~FirebirdTransaction();
    FirebirdTransaction(const FirebirdTransaction&) = delete;
    FirebirdTransaction& operator=(const FirebirdTransaction&) = delete;

    // False with the client's message (one already running is an error too). `lockTimeoutSeconds`:
    // the longest wait for a lock, 0 for no limit.
    bool Start(isc_db_handle attachment, QString& error,
               Isolation isolation = Isolation::Concurrency, int lockTimeoutSeconds = 0);
    // Ends it and keeps its writes; a refused commit rolls back and gives false with the
    // message, the transaction then ended either way.
    bool Commit(QString& error);
    void Rollback();
    // Drops the handle without a call to the client: its attachment is gone (detached under it),
    // and the client ended the transaction with it.
    void Forget() { handle_ = 0; }

    bool IsActive() const { return handle_ != 0; }
    isc_tr_handle* Handle() { return &handle_; }
    // What the last failed `Start` or `Commit` said of the database (`None` after a success).
    FirebirdFailure LastFailure() const { return failure_; }

private:
    isc_tr_handle handle_ = 0;
    FirebirdFailure failure_ = FirebirdFailure::None;
};

} // namespace tess
