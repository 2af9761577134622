#pragma once

#include "common/records/TRecordRow.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <functional>

namespace tess {

// The rows a record function works on, read once into memory by one read-only statement whose
// values are bound (the controller number, a number range). Reading them whole keeps no
// statement or transaction open between records, and lets the parsers add the rows they store
// so that later lookups of the same read find them.
class TRecordRowSet {
public:
    TRecordRowSet() = default;

    // Runs the statement in a transaction of its own and keeps its rows. A failure throws
    // TRecordError with `infoIndex` (the table's `lstInfos` message) and leaves the set empty.
    void Open(QSqlDatabase db, const QString& sql, const QVariantList& values, int infoIndex);
    void Close();
    bool IsOpen() const { return open_; }

    const TRecordRows& Rows() const { return rows_; }
    // A row stored during a read, found by later lookups.
    void Append(const TRecordRow& row) { rows_.append(row); }
    // The first row whose column equals the value (compared as integers), or nullptr.
    TRecordRow* FindFirst(const QString& column, qlonglong value);

    static TRecordRows Read(QSqlDatabase db, const QString& sql, const QVariantList& values,
                            int infoIndex);
    // The same statement, each row handed to `visit` as it is fetched instead of kept: the row
    // is only valid during the call (keep a copy to hold it). Exceptions of `visit` end the
    // read and pass through.
    static void Visit(QSqlDatabase db, const QString& sql, const QVariantList& values,
                      int infoIndex, const std::function<void(const TRecordRow&)>& visit);

private:
    TRecordRows rows_;
    bool open_ = false;
};

} // namespace tess
