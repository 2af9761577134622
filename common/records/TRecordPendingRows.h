#pragma once

#include "common/records/TRecordRow.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace tess {

// The rows a read-back keeps until the last record of its table has been stored (sectors,
// anti-passback zones, schedules, holiday groups): a read stopped before that leaves the table
// as it was. Apply writes them in one transaction, each row updated or inserted; a row the
// database refuses does not keep the others out, and is reported once they are committed.
class TRecordPendingRows {
public:
    TRecordPendingRows(QString table, QString idColumn, int infoIndex);

    // Keeps `row` (its id column and the columns to store) for the apply; a later row for the
    // same id replaces the earlier one but keeps whether the database already held it.
    void Put(int id, const TRecordRow& row, bool exists);
    int Count() const { return static_cast<int>(rows_.size()); }
    bool Contains(int id) const { return rows_.contains(id); }
    const TRecordRow* Row(int id) const;
    void Clear() { rows_.clear(); }

    // Writes every kept row and forgets them. Throws TRecordError (the table's `lstInfos`
    // index) naming the refused ids after the others are committed, or when the site database
    // is not open.
    void Apply(QSqlDatabase db);

private:
    struct Pending {
        TRecordRow row;
        bool exists;
    };

    QString table_;
    QString idColumn_;
    int infoIndex_;
    QMap<int, Pending> rows_;
};

} // namespace tess
