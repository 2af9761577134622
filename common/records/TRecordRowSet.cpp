#include "common/records/TRecordRowSet.h"

#include "common/records/TRecordError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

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
    if (!db.isOpen())
        throw TRecordError(infoIndex, QStringLiteral("site database not open"));
    const bool ownTransaction = db.transaction();
    TRecordRows rows;
    QString error;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        bool ok = query.prepare(sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        ok = ok && query.exec();
        if (!ok) {
            error = query.lastError().text();
        } else {
            while (query.next()) {
                const QSqlRecord record = query.record();
                TRecordRow row;
                for (int i = 0; i < record.count(); ++i)
                    row.insert(record.fieldName(i).toUpper(), record.value(i));
                rows.append(row);
            }
        }
    }
    if (ownTransaction)
        db.commit();
    if (!error.isEmpty())
        throw TRecordError(infoIndex, error);
    return rows;
}

} // namespace tess
