/*
 * Runs the SQL of one record's unit in one of two ways, fixed at construction: through a set of
 * kept statements, or through Qt queries inside a joining transaction. Begin opens the unit, Exec
 * and Select work in it, and Commit or Rollback ends it. A refused call returns false and leaves
 * the database's message in `error_`, which the next Begin clears.
 */
#include "workstation/import/ImportStatements.h"

#include "common/firebird/FirebirdStatementSet.h"
#include "common/firebird/QueryRows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tess {

ImportStatements::ImportStatements(QSqlDatabase db, Mode mode) : db_(db), mode_(mode) {
    if (mode_ == Mode::Kept)
        kept_ = std::make_unique<FirebirdStatementSet>();
}

ImportStatements::~ImportStatements() {
    // A unit still open is undone before its statements are freed.
    Rollback();
    // Freed while the connection is still open: the attachment must not go first.
    if (kept_)
        kept_->Close();
}

int ImportStatements::PreparedCount() const {
    return kept_ ? kept_->PreparedCount() : 0;
}

bool ImportStatements::Begin() {
    error_.clear();
    if (mode_ == Mode::Kept) {
        // A connection closed and opened again since the last record has a new attachment: the
        // set then prepares its statements anew.
        kept_->Attach(db_);
        return kept_->Begin(error_);
    }
    joined_.emplace(db_, "TESS_IMPORT_USER");
    if (joined_->IsActive())
        return true;
    error_ = joined_->ErrorText();
    // With no object left, a later Commit returns false instead of committing a unit that never
    // began.
    joined_.reset();
    return false;
}

bool ImportStatements::Commit() {
    if (mode_ == Mode::Kept)
        return kept_->Commit(error_);
    if (!joined_)
        return false;
    // The error text is copied before the reset, which destroys the object holding it.
    const bool committed = joined_->Commit();
    if (!committed)
        error_ = joined_->ErrorText();
    joined_.reset();
    return committed;
}

void ImportStatements::Rollback() {
    if (mode_ == Mode::Kept) {
        // Tested first so that a call with no unit under way does nothing, as when the destructor
        // follows a Commit.
        if (kept_->InTransaction())
            kept_->Rollback();
        return;
    }
    // Destroying the joining transaction without a commit is what undoes its writes.
    joined_.reset();
}

bool ImportStatements::Exec(const QString& sql, const QVariantList& values) {
    if (mode_ == Mode::Kept)
        return kept_->Exec(sql.toUtf8().constData(), values, error_);
    QSqlQuery query(db_);
    bool ok = query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    // A failed prepare skips the execution, so the message read below is that of the prepare.
    ok = ok && query.exec();
    if (!ok)
        error_ = query.lastError().text();
    return ok;
}

bool ImportStatements::Select(const QString& sql, const QVariantList& values,
                              const RowReader& reader) {
    if (mode_ == Mode::Kept)
        return kept_->Select(sql.toUtf8().constData(), values, reader, error_);
    QSqlQuery query(db_);
    // Rows are read once, in order, so the driver need not keep earlier ones for going back.
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    ok = ok && query.exec() && QueryRows::Read(query, [&] {
             QVariantList row;
             for (int i = 0; i < query.record().count(); ++i)
                 row << query.value(i);
             return reader(row);
         });
    if (!ok)
        error_ = query.lastError().text();
    return ok;
}

} // namespace tess
