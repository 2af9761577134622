#include "common/records/TRecordRowSet.h"
#include "common/firebird/JoiningTransaction.h"

#include "common/firebird/QueryRows.h"
#include "common/records/TRecordError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace tess {

void TRecordRowSet::Open(QSqlDatabase db, const QString& sql, const QVariantList& values,
                         int infoIndex) {
    Close();
    rows_ = Read(db, sql, values, infoIndex);
    open_ = true;
}

void TRecordRowSet::Close() {
    rows_.clear();
    open_ = false;
}

TRecordRow* TRecordRowSet::FindFirst(const QString& column, qlonglong value) {
    for (TRecordRow& row : rows_) {
        const QVariant cell = row.value(column);
        if (!cell.isNull() && cell.toLongLong() == value)
            return &row;
    }
    return nullptr;
}

TRecordRows TRecordRowSet::Read(QSqlDatabase db, const QString& sql, const QVariantList& values,
                                int infoIndex) {
    TRecordRows rows;
    Visit(db, sql, values, infoIndex, [&rows](const TRecordRow& row) { rows.append(row); });
    return rows;
}

void TRecordRowSet::Visit(QSqlDatabase db, const QString& sql, const QVariantList& values,
                          int infoIndex, const std::function<void(const TRecordRow&)>& visit) {
    if (!db.isOpen())
        throw TRecordError(infoIndex, QStringLiteral("site database not open"));
    const bool ownTransaction = db.transaction();
    QString error;
    try {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        bool ok = query.prepare(sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        ok = ok && query.exec();
        // The column names once, in key order, each with its place in the statement.
        QList<std::pair<QString, int>> columns;
        const QSqlRecord record = ok ? query.record() : QSqlRecord();
        for (int i = 0; i < record.count(); ++i)
            columns.append({record.fieldName(i).toUpper(), i});
        std::sort(columns.begin(), columns.end());
        TRecordRow row;
        ok = ok && QueryRows::Read(query, [&] {
                 if (row.size() == columns.size() && row.isDetached()) {
                     // Same entries in the same order: each takes its new value in place.
                     auto entry = row.begin();
                     for (const auto& column : columns)
                         (entry++).value() = query.value(column.second);
                 } else {
                     // The first row, or the visitor kept the previous one: a row of its
                     // own, built by appending in key order (a kept row never changes).
                     row = TRecordRow();
                     for (const auto& [name, i] : columns)
                         row.insert(row.cend(), name, query.value(i));
                 }
                 visit(row);
             });
        if (!ok)
            error = query.lastError().text();
    } catch (...) {
        if (ownTransaction)
            db.rollback();
        throw;
    }
    if (ownTransaction) {
        // A read's own transaction: ended through the helper all the same, so that a refused
        // end never leaves it open on the attachment.
        if (error.isEmpty())
            JoiningTransaction::CommitConnection(db);
        else
            db.rollback();
    }
    if (!error.isEmpty())
        throw TRecordError(infoIndex, error);
}

} // namespace tess
