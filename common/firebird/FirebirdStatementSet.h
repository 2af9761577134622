#pragma once

#include "common/firebird/FirebirdStatement.h"
#include "common/firebird/FirebirdTransaction.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

namespace tess {

// The statements a connection runs again and again, each prepared once on the connection's
// attachment and kept for the next transactions, with the transaction of its own they run in
// (`Begin` … `Commit`): one unit of work, one commit, without preparing anything again.
//
// It follows its connection (`Attach` before each unit): when the connection was closed or
// opened again, the statements and transaction of the old attachment are dropped (the client
// released them with it) and the next ones are prepared on the new one. `Close` frees them
// before the connection itself closes. A statement run while no unit is under way runs in a
// transaction of its own, committed at once (as the driver runs a query outside a transaction).
//
// A unit may be begun ahead of its work (`BeginAhead`), so that the transaction's start (a page
// written at once on a database with forced writes) is not on the way of the work when it
// comes: `Begin` then takes it. The set's transactions are read committed, so that a unit begun
// ahead still reads what was committed up to each of its statements; one begun ahead and not
// taken is ended by `EndAhead` (it holds back the engine's garbage collection while it runs).
//
// Each failure leaves what it says of the database in `LastFailure()`: a statement or value
// refused, or a database that cannot do the work now (lost attachment, shutdown, lock wait
// timed out, deadlock), which `ThrowIfUnavailable` turns into a `FirebirdUnavailableError` for
// the callers whose work must then be given up whole. The set's transactions wait for a lock
// held by another transaction at most `SetLockTimeout` seconds (no limit by default).
//
// Only the thread of the connection uses it.
class FirebirdStatementSet {
public:
    FirebirdStatementSet() = default;
    ~FirebirdStatementSet();
    FirebirdStatementSet(const FirebirdStatementSet&) = delete;
    FirebirdStatementSet& operator=(const FirebirdStatementSet&) = delete;

    // The client's handle of a connection's attachment; 0 when it is closed.
    static isc_db_handle AttachmentOf(const QSqlDatabase& db);

    // Takes the connection's current attachment (none when it is closed).
    void Attach(const QSqlDatabase& db);
    bool IsAttached() const { return attachment_ != 0; }

    // Begins a unit, or takes the one begun ahead.
    bool Begin(QString& error);
    // False with the message when the commit was refused (its writes then undone).
    bool Commit(QString& error);
    void Rollback();
    // A unit is under way (one begun ahead and not taken yet is not).
    bool InTransaction() const { return transaction_.IsActive() && !ahead_; }

    // Begins the next unit now, when none runs; false (with the message) when it cannot.
    bool BeginAhead(QString& error);
    bool IsAhead() const { return ahead_; }
    // Rolls back a unit begun ahead and not taken (it did nothing).
    void EndAhead();

    // Runs a statement that returns no rows, values bound in order.
    bool Exec(const char* sql, const QVariantList& values, QString& error);
    // Runs a select and reads its first row into `row` (`found` false when there is none).
    bool SelectOne(const char* sql, const QVariantList& values, QVariantList& row, bool& found,
                   QString& error);
    // Runs a select and hands its rows in order to `reader` until it returns false or the rows
    // end.
    using RowReader = std::function<bool(const QVariantList& row)>;
    bool Select(const char* sql, const QVariantList& values, const RowReader& reader,
                QString& error);

    // Rolls back a running unit and frees every statement: before the connection closes.
    void Close();

    // The longest wait of the next transactions for a lock, in seconds; 0: no limit. The engine
    // counts whole seconds of its clock: a wait of n seconds ends after n - 1 to n.
    void SetLockTimeout(int seconds) { lockTimeoutSeconds_ = seconds; }
    int LockTimeout() const { return lockTimeoutSeconds_; }
    // What the last failed call said of the database (`Unavailable` when the connection is not
    // open); `None` after a call that succeeded.
    FirebirdFailure LastFailure() const { return failure_; }
    // After a failed call: throws `FirebirdUnavailableError` with `error` when its failure was
    // `Unavailable` or `LockConflict`; nothing for a refused statement or value.
    void ThrowIfUnavailable(const QString& error) const;

    // Statements prepared so far on the current attachment.
    int PreparedCount() const { return int(statements_.size()); }

private:
    // The statement of `sql`, prepared in `transaction` the first time.
    FirebirdStatement* Find(const char* sql, FirebirdTransaction& transaction, QString& error);
    template <class Body> bool Run(Body&& body, QString& error);
    bool Start(FirebirdTransaction& transaction, QString& error);
    void Forget();

    isc_db_handle attachment_ = 0;
    FirebirdTransaction transaction_;
    bool ahead_ = false;
    int lockTimeoutSeconds_ = 0;
    FirebirdFailure failure_ = FirebirdFailure::None;
    QHash<QByteArray, std::shared_ptr<FirebirdStatement>> statements_;
};

} // namespace tess
