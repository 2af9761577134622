/*
 * Builds UPDATE and INSERT texts from column lists and rows, and runs them with their values bound
 * by position. The writes all end in Run, which has two paths. With a batch that supplies a kept
 * statement, it executes that one and leaves the commit to the batch. Otherwise it prepares a
 * statement of its own and commits it, provided the connection let it begin a transaction. Both
 * paths report a failure as a TRecordError carrying infoIndex_.
 */
#include "common/records/TRecordRowWriter.h"
#include "common/firebird/JoiningTransaction.h"

#include "common/records/TRecordBatch.h"
#include "common/records/TRecordError.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tess {

int TRecordRowWriter::Update(const QString& table, const QStringList& columns,
                             const TRecordRow& row, const QStringList& keyColumns,
                             const TRecordRow& keys) const {
    // The marks are positional, so the values must be added in the order of the text: the SET
    // columns first, then the key conditions. Columns {A, B} with key {K} give "SET A = ?, B = ?
    // WHERE K = ?" and the values A, B, K.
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

QString TRecordRowWriter::InsertText(const QString& table, const QStringList& columns) {
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QVariantList TRecordRowWriter::Values(const QStringList& columns, const TRecordRow& row) {
    QVariantList values;
    for (const QString& column : columns)
        values << row.value(column);
    return values;
}

void TRecordRowWriter::Insert(const QString& table, const QStringList& columns,
                              const TRecordRow& row) const {
    Execute(InsertText(table, columns), Values(columns, row));
}

QVariant TRecordRowWriter::InsertReturning(const QString& table, const QStringList& columns,
                                           const TRecordRow& row, const QString& returned) const {
    return Run(InsertText(table, columns) + QStringLiteral(" RETURNING ") + returned,
               Values(columns, row), returned, nullptr);
}

int TRecordRowWriter::Execute(const QString& sql, const QVariantList& values) const {
    int changed = 0;
    Run(sql, values, QString(), &changed);
    return changed;
}

// Returns the value of the `returned` column, or a null QVariant when none was asked for or the
// statement gave no row without an error. `changed` may be null and is written only after a
// successful execution.
QVariant TRecordRowWriter::Run(const QString& sql, const QVariantList& values,
                               const QString& returned, int* changed) const {
    QSqlDatabase db = db_;
    if (!db.isOpen())
        throw TRecordError(infoIndex_, QStringLiteral("site database not open"));
    // Binding by index overwrites the values of the previous record, which addBindValue would not
    // do on a statement used again.
    if (QSqlQuery* kept = batch_ ? batch_->Statement(sql) : nullptr) {
        // In the batch's transaction, which commits it with the batch's other records.
        for (int i = 0; i < values.size(); ++i)
            kept->bindValue(i, values.at(i));
        bool ok = kept->exec();
        QVariant value;
        if (ok && !returned.isEmpty()) {
            if (kept->next())
                value = kept->value(returned);
            else
                ok = !kept->lastError().isValid();
        }
        if (ok && changed)
            *changed = kept->numRowsAffected();
        // The error text has to be copied before finish() releases the result.
        const QString error = ok ? QString() : kept->lastError().text();
        // Still prepared for the next record.
        kept->finish();
        if (!ok)
            throw TRecordError(infoIndex_, error);
        return value;
    }
    // One statement, one commit: what was stored before a failure stays stored. (The driver
    // keeps the transaction of a statement that returns values open until the next one; the
    // explicit commit closes it here.)
    const bool ownTransaction = db.transaction();
    QSqlQuery query(db);
    bool ok = query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    // A failed prepare skips exec, so lastError() still describes the prepare.
    ok = ok && query.exec();
    QVariant value;
    if (ok && !returned.isEmpty()) {
        if (query.next())
            value = query.value(returned);
        else
            ok = !query.lastError().isValid();
    }
    if (ok && changed)
        *changed = query.numRowsAffected();
    QString error = ok ? QString() : query.lastError().text();
    query.finish();
    // When transaction() was refused, for instance because a TRecordTransaction already holds one
    // on this connection, neither commit nor rollback happens here: the holder decides over all
    // its statements together.
    if (ownTransaction) {
        QSqlError refusal;
        if (!ok)
            db.rollback();
        else if (!JoiningTransaction::CommitConnection(db, &refusal)) {
            ok = false;
            error = refusal.text();
        }
    }
    if (!ok)
        throw TRecordError(infoIndex_, error.isEmpty() ? db.lastError().text() : error);
    return value;
}

} // namespace tess
