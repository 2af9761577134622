#include "common/firebird/FirebirdStatementSet.h"

#include <QSqlDriver>
#include <QVariant>

namespace tess {

namespace {

const char* const NotOpen = "the database is not open";

isc_db_handle AttachmentOf(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver())
        return 0;
    const QVariant handle = db.driver()->handle();
    return handle.canConvert<isc_db_handle>() ? handle.value<isc_db_handle>() : 0;
}

} // namespace

FirebirdStatementSet::~FirebirdStatementSet() {
    Close();
}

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
    for (auto& statement : statements_)
        statement->Forget();
    statements_.clear();
    attachment_ = 0;
}

void FirebirdStatementSet::Close() {
    Rollback();
    for (auto& statement : statements_)
        statement->Free();
    statements_.clear();
    attachment_ = 0;
}

bool FirebirdStatementSet::Begin(QString& error) {
    if (ahead_) {
        ahead_ = false;
        return true;
    }
    if (attachment_ == 0) {
        error = QLatin1String(NotOpen);
        return false;
    }
    return transaction_.Start(attachment_, error, FirebirdTransaction::Isolation::ReadCommitted);
}

bool FirebirdStatementSet::BeginAhead(QString& error) {
    if (transaction_.IsActive())
        return ahead_;
    if (!Begin(error))
        return false;
    ahead_ = true;
    return true;
}

void FirebirdStatementSet::EndAhead() {
    if (ahead_)
        Rollback();
}

bool FirebirdStatementSet::Commit(QString& error) {
    ahead_ = false;
    return transaction_.Commit(error);
}

void FirebirdStatementSet::Rollback() {
    ahead_ = false;
    transaction_.Rollback();
}

FirebirdStatement* FirebirdStatementSet::Find(const char* sql, FirebirdTransaction& transaction,
                                              QString& error) {
    const QByteArray key(sql);
    const auto found = statements_.constFind(key);
    if (found != statements_.constEnd())
        return found->get();
    auto statement = std::make_shared<FirebirdStatement>(attachment_, key);
    if (!statement->Prepare(transaction, error))
        return nullptr;
    statements_.insert(key, statement);
    return statement.get();
}

template <class Body> bool FirebirdStatementSet::Run(Body&& body, QString& error) {
    if (attachment_ == 0) {
        error = QLatin1String(NotOpen);
        return false;
    }
    if (InTransaction())
        return body(transaction_);
    // Outside a unit: a transaction for this statement alone.
    FirebirdTransaction own;
    if (!own.Start(attachment_, error, FirebirdTransaction::Isolation::ReadCommitted))
        return false;
    if (!body(own)) {
        own.Rollback();
        return false;
    }
    return own.Commit(error);
}

bool FirebirdStatementSet::Exec(const char* sql, const QVariantList& values, QString& error) {
    return Run(
        [&](FirebirdTransaction& transaction) {
            FirebirdStatement* statement = Find(sql, transaction, error);
            return statement && statement->Execute(transaction, values, error);
        },
        error);
}

bool FirebirdStatementSet::SelectOne(const char* sql, const QVariantList& values, QVariantList& row,
                                     bool& found, QString& error) {
    found = false;
    return Run(
        [&](FirebirdTransaction& transaction) {
            FirebirdStatement* statement = Find(sql, transaction, error);
            if (!statement || !statement->Execute(transaction, values, error))
                return false;
            found = statement->Fetch(row, error);
            statement->CloseCursor();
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
