#pragma once

#include "common/records/TRecordRow.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace tess {

class TRecordBatch;

// The database writes of a record read back: one row updated or appended per statement, each
// committed by itself as the client data sets applied their changes record by record. Table
// and column names come from the record classes, never from a received body; every value is a
// bound parameter. A failure throws TRecordError with the table's `lstInfos` index. Given a
// running batch (TRecordBatch), the statements run in its transaction, each prepared once for
// the batch's records.
class TRecordRowWriter {
public:
    TRecordRowWriter(QSqlDatabase db, int infoIndex, TRecordBatch* batch = nullptr)
        : db_(db), infoIndex_(infoIndex), batch_(batch) {}

    // "UPDATE table SET c1 = ?, ... WHERE k1 = ? AND ..." with the values of `row` for the
    // columns and of `keys` for the conditions (in the order of `keyColumns`). Returns the
    // number of rows changed.
    int Update(const QString& table, const QStringList& columns, const TRecordRow& row,
               const QStringList& keyColumns, const TRecordRow& keys) const;
    // "INSERT INTO table (c1, ...) VALUES (?, ...)"; the other columns take their defaults.
    void Insert(const QString& table, const QStringList& columns, const TRecordRow& row) const;
    // The same insert "... RETURNING returned": the value the table's triggers gave that column
    // (a key drawn from a sequence), read in the same statement.
    QVariant InsertReturning(const QString& table, const QStringList& columns,
                             const TRecordRow& row, const QString& returned) const;
    // Runs any other statement of a record with its bound values.
    int Execute(const QString& sql, const QVariantList& values) const;

    QSqlDatabase& Database() { return db_; }

private:
    static QString InsertText(const QString& table, const QStringList& columns);
    static QVariantList Values(const QStringList& columns, const TRecordRow& row);
    // Runs one statement; `returned`, when not empty, is read from its single result row.
    QVariant Run(const QString& sql, const QVariantList& values, const QString& returned,
                 int* changed) const;

    QSqlDatabase db_;
    int infoIndex_;
    TRecordBatch* batch_;
};

} // namespace tess
