/*
 * Keeps a connection's prepared statements in a hash by SQL text and runs them in a shared
 * transaction or in one made for a single call. `Exec`, `SelectOne` and `Select` hand their work
 * to `Run`, which picks the transaction, and get their statement from `Find`, which prepares it on
 * first use. `Attach` must come first, since without an attachment each run fails as
 * `Unavailable`. `ahead_` marks a transaction that is started but not yet taken by `Begin`.
 */
#include "common/firebird/FirebirdStatementSet.h"

#include "common/firebird/FirebirdUnavailableError.h"

#include <QSqlDriver>
#include <QVariant>

namespace tess {

namespace {

const char* const NotOpen = "the database is not open";

} // namespace

isc_db_handle FirebirdStatementSet::AttachmentOf(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver())
        return 0;
    const QVariant handle = db.driver()->handle();
    return handle.canConvert<isc_db_handle>() ? handle.value<isc_db_handle>() : 0;
}

FirebirdStatementSet::~FirebirdStatementSet() {
    Close();
}

// With an unchanged attachment nothing happens, and the prepared statements and any running unit
// are kept.
void FirebirdStatementSet::Attach(const QSqlDatabase& db) {
    const isc_db_handle attachment = AttachmentOf(db);
    if (attachment == attachment_)
        return;
    // The old attachment was detached under the set: the client ended its transaction and
    // released its statements with it.
    Forget();
    attachment_ = attachment;
}

void FirebirdStatementSet::Forget() {
    transaction_.Forget();
    ahead_ = false;
    // Must come before `clear`: the destructor of a statement that still has its handle would call
    // the client for an attachment that is gone.
    for (auto& statement : statements_)
        statement->Forget();
    statements_.clear();
    attachment_ = 0;
}

// The reverse of `Forget`: the attachment still exists, so the transaction is rolled back and each
// statement dropped through the client.
void FirebirdStatementSet::Close() {
    Rollback();
    for (auto& statement : statements_)
        statement->Free();
    statements_.clear();
    attachment_ = 0;
}

bool FirebirdStatementSet::Start(FirebirdTransaction& transaction, QString& error) {
    if (attachment_ == 0) {
        error = QLatin1String(NotOpen);
        failure_ = FirebirdFailure::Unavailable;
        return false;
    }
    if (transaction.Start(attachment_, error, FirebirdTransaction::Isolation::ReadCommitted,
                          lockTimeoutSeconds_))
        return true;
    failure_ = transaction.LastFailure();
    return false;
}

void FirebirdStatementSet::ThrowIfUnavailable(const QString& error) const {
    if (failure_ == FirebirdFailure::Unavailable || failure_ == FirebirdFailure::LockConflict)
        throw FirebirdUnavailableError(error, failure_);
}

// Taking a unit begun ahead only clears the flag, which makes `InTransaction` true; the client is
// not called.
bool FirebirdStatementSet::Begin(QString& error) {
    failure_ = FirebirdFailure::None;
    if (ahead_) {
        ahead_ = false;
        return true;
    }
    return Start(transaction_, error);
}

// With a transaction already active, the answer is true if it was begun ahead and false if it is a
// unit under way.
bool FirebirdStatementSet::BeginAhead(QString& error) {
    if (transaction_.IsActive())
        return ahead_;
    if (!Begin(error))
        return false;
    // Set only after `Begin`, which would otherwise take the flag for a unit that is ready and
    // start nothing.
    ahead_ = true;
    return true;
}

void FirebirdStatementSet::EndAhead() {
    if (ahead_)
        Rollback();
}

bool FirebirdStatementSet::Commit(QString& error) {
    ahead_ = false;
    if (transaction_.Commit(error)) {
        failure_ = FirebirdFailure::None;
        return true;
    }
    failure_ = transaction_.LastFailure();
    return false;
}

void FirebirdStatementSet::Rollback() {
    ahead_ = false;
    transaction_.Rollback();
}

// The text must match byte for byte to find a kept statement. The set owns the result, which is
// valid until `Close` or `Forget`. A statement that fails to prepare is not kept, so the next call
// tries again.
FirebirdStatement* FirebirdStatementSet::Find(const char* sql, FirebirdTransaction& transaction,
                                              QString& error) {
    const QByteArray key(sql);
    const auto found = statements_.constFind(key);
    if (found != statements_.constEnd())
        return found->get();
    auto statement = std::make_shared<FirebirdStatement>(attachment_, key);
    if (!statement->Prepare(transaction, error)) {
        failure_ = statement->LastFailure();
        return nullptr;
    }
    statements_.insert(key, statement);
    return statement.get();
}

template <class Body> bool FirebirdStatementSet::Run(Body&& body, QString& error) {
    failure_ = FirebirdFailure::None;
    if (attachment_ == 0) {
        error = QLatin1String(NotOpen);
        failure_ = FirebirdFailure::Unavailable;
        return false;
    }
    // A unit begun ahead does not count here, so a lone statement leaves it unused. Within a unit,
    // a failed body rolls nothing back: that is left to the caller.
    if (InTransaction())
        return body(transaction_);
    // Outside a unit: a transaction for this statement alone.
    FirebirdTransaction own;
    if (!Start(own, error))
        return false;
    if (!body(own)) {
        // `error` keeps the message of the body, as the rollback does not take it.
        own.Rollback();
        return false;
    }
    if (own.Commit(error))
        return true;
    failure_ = own.LastFailure();
    return false;
}

bool FirebirdStatementSet::Exec(const char* sql, const QVariantList& values, QString& error) {
    return Run(
        [&](FirebirdTransaction& transaction) {
            FirebirdStatement* statement = Find(sql, transaction, error);
            if (!statement)
                return false;
            if (statement->Execute(transaction, values, error))
                return true;
            failure_ = statement->LastFailure();
            return false;
        },
        error);
}

bool FirebirdStatementSet::SelectOne(const char* sql, const QVariantList& values, QVariantList& row,
                                     bool& found, QString& error) {
    found = false;
    return Run(
        [&](FirebirdTransaction& transaction) {
            FirebirdStatement* statement = Find(sql, transaction, error);
            if (!statement)
                return false;
            if (!statement->Execute(transaction, values, error)) {
                failure_ = statement->LastFailure();
                return false;
            }
            found = statement->Fetch(row, error);
            failure_ = statement->LastFailure();
            // At most one row is read, so the cursor may still be open, and is closed before the
            // transaction can end.
            statement->CloseCursor();
            // `Fetch` clears `error` first, so an empty one means there was no row: a success with
            // `found` false.
            return found || error.isEmpty();
        },
        error);
}

bool FirebirdStatementSet::Select(const char* sql, const QVariantList& values,
                                  const RowReader& reader, QString& error) {
    return Run(
        [&](FirebirdTransaction& transaction) {
            FirebirdStatement* statement = Find(sql, transaction, error);
            if (!statement || !statement->Execute(transaction, values, error))
                return false;
            QVariantList row;
            // Ends when the reader has had enough, at the last row or on an error; only the error
            // leaves a message, which decides the result below.
            while (statement->Fetch(row, error)) {
                if (!reader(row))
                    break;
            }
            statement->CloseCursor();
            return error.isEmpty();
        },
        error);
}

} // namespace tess
