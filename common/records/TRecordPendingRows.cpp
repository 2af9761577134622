/*
 * Collects rows by id in memory, then writes them to the table together. Put may be called
 * repeatedly before Apply, which takes the rows in ascending id order, updates or inserts each
 * one, commits, and only then reports the refused ids.
 */
#include "common/records/TRecordPendingRows.h"
#include "common/firebird/JoiningTransaction.h"

#include "common/records/TRecordError.h"
#include "common/records/TRecordRowWriter.h"

#include <QSqlError>
#include <utility>

namespace tess {

TRecordPendingRows::TRecordPendingRows(QString table, QString idColumn, int infoIndex)
    : table_(std::move(table)), idColumn_(std::move(idColumn)), infoIndex_(infoIndex) {}

void TRecordPendingRows::Put(int id, const TRecordRow& row, bool exists) {
    auto it = rows_.find(id);
    if (it != rows_.end()) {
        it->row = row;
        return;
    }
    rows_.insert(id, {row, exists});
}

const TRecordRow* TRecordPendingRows::Row(int id) const {
    const auto it = rows_.constFind(id);
    return it == rows_.cend() ? nullptr : &it->row;
}

void TRecordPendingRows::Apply(QSqlDatabase db) {
    // The set is emptied before the first check, so after any throw the rows are gone and must be
    // Put again before another Apply.
    const QMap<int, Pending> rows = std::exchange(rows_, {});
    if (rows.isEmpty())
        return;
    if (!db.isOpen())
        throw TRecordError(infoIndex_, QStringLiteral("site database not open"));
    // One transaction for the whole table, as the rows were applied in one go; the writer runs
    // inside it (a statement of its own transaction would commit row by row).
    const bool ownTransaction = db.transaction();
    const TRecordRowWriter writer(db, infoIndex_);
    QStringList refused;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        QStringList columns = it->row.keys();
        // The id is left out of the updated columns and put back first for the insert, which would
        // otherwise name it twice.
        columns.removeAll(idColumn_);
        try {
            // An update that touches no row falls through to the insert, so a row deleted since
            // `exists` was set is created again. An update that throws goes to the catch instead,
            // without trying the insert.
            if (it->exists &&
                writer.Update(table_, columns, it->row, {idColumn_}, {{idColumn_, it.key()}}) > 0)
                continue;
            TRecordRow row = it->row;
            row[idColumn_] = it.key();
            writer.Insert(table_, QStringList{idColumn_} << columns, row);
        } catch (const TRecordError& e) {
            refused << QStringLiteral("%1 (%2)").arg(it.key()).arg(e.Detail());
        }
    }
    // When transaction() returned false, nothing is committed here. A refused commit throws first,
    // so the refused ids are then not reported.
    if (QSqlError refusal; ownTransaction && !JoiningTransaction::CommitConnection(db, &refusal))
        throw TRecordError(infoIndex_, refusal.text());
    if (!refused.isEmpty())
        throw TRecordError(infoIndex_,
                           QStringLiteral("%1 %2 refused: %3")
                               .arg(table_, idColumn_, refused.join(QStringLiteral(", "))));
}

} // namespace tess
