#pragma once

#include <QString>

#include <ibase.h>

namespace tess {

// A transaction of its own on an attachment made by Qt's QIBASE driver (the attachment handle
// its `QSqlDriver::handle()` gives), for statements kept prepared across transactions
// (`FirebirdStatement`): the driver binds a query to the transaction it was prepared in, so a
// query of its kept for the next transaction fails there. Started with the engine's default
// parameters, as the driver starts its own: concurrency, read-write, wait.
//
// Only the thread of the connection uses it. Left running, the destructor rolls it back.
class FirebirdTransaction {
public:
    FirebirdTransaction() = default;
    ~FirebirdTransaction();
    FirebirdTransaction(const FirebirdTransaction&) = delete;
    FirebirdTransaction& operator=(const FirebirdTransaction&) = delete;

    // False with the client's message (one already running is an error too).
    bool Start(isc_db_handle attachment, QString& error);
    // Ends it and keeps its writes; a refused commit rolls back and gives false with the
    // message, the transaction then ended either way.
    bool Commit(QString& error);
    void Rollback();
    // Drops the handle without a call to the client: its attachment is gone (detached under it),
    // and the client ended the transaction with it.
    void Forget() { handle_ = 0; }

    bool IsActive() const { return handle_ != 0; }
    isc_tr_handle* Handle() { return &handle_; }

private:
    isc_tr_handle handle_ = 0;
};

} // namespace tess
