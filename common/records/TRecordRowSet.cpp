#include "common/records/TRecordRowSet.h"

#include "common/records/TRecordError.h"
#include "common/records/TRecordRowStream.h"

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
    try {
        TRecordRowStream stream;
        stream.Open(db, sql, values, infoIndex);
        while (const TRecordRow* row = stream.Next())
            visit(*row);
    } catch (...) {
        if (ownTransaction)
            db.rollback();
        throw;
    }
    if (ownTransaction)
        db.commit();
}

} // namespace tess
