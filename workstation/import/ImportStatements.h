#pragma once

#include "common/firebird/JoiningTransaction.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

namespace tess {

class FirebirdStatementSet;

// Where the import writer's statements run, one record a unit of work (`Begin` … `Commit`):
// - `Kept`: each statement is prepared once on the site connection's attachment and run again
//   for every record (FirebirdStatementSet), each record in a transaction of its own: the run
//   of a whole file pays no prepare per record. Its transactions are not the driver's: a
//   transaction the caller holds on the connection is not joined.
// - `Joined`: through the connection's driver, in a transaction of its own or, when the caller
//   holds one on the connection, a savepoint of it (JoiningTransaction); each statement is
//   prepared at each call. For a single record, and for a replacement, whose deletion of the
//   matching user runs in the driver's transaction.
// Only the thread of the connection uses it; the connection stays open while it lives.
class ImportStatements {
public:
    enum class Mode { Kept, Joined };
    using RowReader = std::function<bool(const QVariantList& row)>;

    ImportStatements(QSqlDatabase db, Mode mode);
    ~ImportStatements();
    ImportStatements(const ImportStatements&) = delete;
    ImportStatements& operator=(const ImportStatements&) = delete;

    Mode GetMode() const { return mode_; }

    // Begins a record's unit; false when it cannot begin (the connection closed, the savepoint
    // refused).
    bool Begin();
    // Keeps the unit's writes; false (its writes undone) when the commit is refused.
    bool Commit();
    // Undoes the unit's writes; nothing when none is under way.
    void Rollback();

    // A statement that returns no rows, values bound in order to its '?' marks.
    bool Exec(const QString& sql, const QVariantList& values);
    // A select whose rows go in order to `reader` until it returns false or the rows end.
    bool Select(const QString& sql, const QVariantList& values, const RowReader& reader);

    // The database's message of the last refusal.
    const QString& LastError() const { return error_; }
    // Kept: the statements prepared so far (each once, whatever the number of records).
    int PreparedCount() const;

private:
    QSqlDatabase db_;
    Mode mode_;
    // Kept mode only (the client's header stays out of this one).
    std::unique_ptr<FirebirdStatementSet> kept_;
    std::optional<JoiningTransaction> joined_;
    QString error_;
};

} // namespace tess
