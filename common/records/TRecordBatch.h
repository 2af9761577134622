#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class QSqlQuery;

namespace tess {

// Many received records in one transaction: a read-back of thousands of records would
// otherwise pay one forced write per record. Each record keeps its own TRecordTransaction,
// which becomes a savepoint of the batch, so a record the database refuses is still undone
// alone. The batch commits every `recordsPerCommit` records (a commit that keeps the
// transaction going), at Commit (the end of the table) and, ignoring errors, when it is dropped
// (a transfer that stops keeps what it read). The records of a batch run the same few
// statements with new values: each is prepared once in the batch's transaction and kept until
// it ends (the driver binds a query to the transaction it was prepared in).
class TRecordBatch {
public:
    TRecordBatch(QSqlDatabase db, int infoIndex, int recordsPerCommit);
    ~TRecordBatch();
    TRecordBatch(const TRecordBatch&) = delete;
    TRecordBatch& operator=(const TRecordBatch&) = delete;

    // Before a record's statements: starts the batch's transaction unless one runs.
    void Begin();
    // After a record was stored (its own transaction committed): commits the records held when
    // there are `recordsPerCommit` of them, the transaction and its statements going on. A
    // refused commit throws TRecordError.
    void Stored();
    // Commits what the batch holds; a refused commit throws TRecordError.
    void Commit();
    // Commits what the batch holds, ignoring a refusal (the stop of a transfer).
    void Close();

    // The statement `sql` prepared in the running batch transaction, kept for the next records
    // of the batch; null when no batch runs or the statement cannot be prepared (the caller
    // then runs it alone and reports its error).
    QSqlQuery* Statement(const QString& sql);

private:
    QSqlDatabase db_;
    int infoIndex_;
    int recordsPerCommit_;
    bool active_ = false;
    int held_ = 0;
    QHash<QString, std::shared_ptr<QSqlQuery>> statements_;
};

} // namespace tess
