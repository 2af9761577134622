#pragma once

#include "common/firebird/JoiningTransaction.h"

#include <QSqlDatabase>

namespace tess {

// The writes of one received record as a whole: begun before its first statement, committed
// once its last statement has run, rolled back when any of them fails (or when the scope is
// left without Commit), so that a record is either stored with all its rows or not at all, and
// a read-back pays one commit per record instead of one per statement. The TRecordRowWriter
// statements on the same connection run inside it. On a connection that already holds a
// transaction (a TRecordBatch) the record is a savepoint of it: Commit releases the savepoint,
// Rollback undoes the record's statements alone and the batch goes on.
class TRecordTransaction {
public:
    TRecordTransaction(QSqlDatabase db, int infoIndex);
    ~TRecordTransaction();
    TRecordTransaction(const TRecordTransaction&) = delete;
    TRecordTransaction& operator=(const TRecordTransaction&) = delete;

    // Commits the record's writes; a refused commit rolls them back and throws TRecordError
    // with the table's `lstInfos` index.
    void Commit();
    // Undoes the record's writes (nothing when already committed or rolled back).
    void Rollback();

private:
    int infoIndex_;
    JoiningTransaction transaction_;
};

} // namespace tess
