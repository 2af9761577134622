#include "common/records/TRecordRowWriter.h"

#include "common/records/TRecordError.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tess {

int TRecordRowWriter::Update(const QString& table, const QStringList& columns,
                             const TRecordRow& row, const QStringList& keyColumns,
                             const TRecordRow& keys) const {
    QStringList sets;
    QVariantList values;
    for (const QString& column : columns) {
        sets << column + QStringLiteral(" = ?");
        values << row.value(column);
    }
    QStringList conditions;
    for (const QString& key : keyColumns) {
        conditions << key + QStringLiteral(" = ?");
        values << keys.value(key);
    }
    return Execute(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(table, sets.join(QStringLiteral(", ")), conditions.join(QStringLiteral(" AND "))),
        values);
}

void TRecordRowWriter::Insert(const QString& table, const QStringList& columns,
                              const TRecordRow& row) const {
    QStringList marks;
    QVariantList values;
    for (const QString& column : columns) {
        marks << QStringLiteral("?");
        values << row.value(column);
    }
    Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values);
}

int TRecordRowWriter::Execute(const QString& sql, const QVariantList& values) const {
    QSqlDatabase db = db_;
    if (!db.isOpen())
        throw TRecordError(infoIndex_, QStringLiteral("site database not open"));
    // One statement, one commit: what was stored before a failure stays stored.
    const bool ownTransaction = db.transaction();
    QSqlQuery query(db);
    bool ok = query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    ok = ok && query.exec();
    const int changed = ok ? query.numRowsAffected() : 0;
    const QString error = ok ? QString() : query.lastError().text();
    query.finish();
    if (ownTransaction) {
        if (ok)
            ok = db.commit();
        else
            db.rollback();
    }
    if (!ok)
        throw TRecordError(infoIndex_, error.isEmpty() ? db.lastError().text() : error);
    return changed;
}

} // namespace tess
