/*
 * Holds one table row between its reading and its saving. `Read` fills the buffer, the window
 * changes values in it, and `Write` checks the texts against the column character sets, then
 * updates the chosen columns in a transaction. `Refusal` tells of a text stopped before the
 * statement, `LastError` of a statement the database refused.
 */
#include "workstation/access/EditionRowBuffer.h"
#include "common/firebird/JoiningTransaction.h"

#include "workstation/sitedb/SiteOperationSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tess {

EditionRowBuffer::EditionRowBuffer(QString table, QString idColumn)
    : table_(std::move(table)), idColumn_(std::move(idColumn)) {}

bool EditionRowBuffer::Read(QSqlDatabase& db, qint32 id) {
    bool found = false;
    TRecordRow row;
    QSqlQuery query(db);
    // Table and key are the window's own names; only the id is a value.
    const int code = SiteOperationSupport::Select(
        query, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table_, idColumn_), {id},
        [&](const QSqlQuery& result) {
            const QSqlRecord record = result.record();
            // Upper-case keys, so later lookups must name the columns in upper case.
            for (int i = 0; i < record.count(); ++i)
                row.insert(record.fieldName(i).toUpper(), result.value(i));
            found = true;
            return false;
        });
    if (code != SiteOperationSupport::Success || !found)
        return false;
    // Replaced only after a successful read; a failed one keeps the previous row.
    row_ = row;
    return true;
}

QString EditionRowBuffer::CheckTexts(QSqlDatabase& db, const QStringList& columns) {
    if (!charsets_) {
        QMap<QString, SiteTextCheck::Charset> read = SiteTextCheck::ColumnCharsets(db, table_);
        // A catalogue that could not be read is asked again at the next write.
        if (read.isEmpty())
            return {};
        charsets_ = std::move(read);
    }
    for (const QString& column : columns) {
        const QVariant value = row_.value(column);
        if (value.typeId() != QMetaType::QString)
            continue;
        // A column missing from the catalogue's answer is not checked.
        const auto charset = charsets_->constFind(column.toUpper());
        if (charset == charsets_->cend())
            continue;
        const QString refusal =
            SiteTextCheck::Check(value.toString(), *charset, captions_.value(column, column));
        if (!refusal.isEmpty())
            return refusal;
    }
    return {};
}

bool EditionRowBuffer::Write(QSqlDatabase& db, qint32 id, const QStringList& columns) {
    refusal_.clear();
    if (columns.isEmpty() || !db.isOpen())
        return false;
    refusal_ = CheckTexts(db, columns);
    if (!refusal_.isEmpty())
        return false;
    QStringList assignments;
    QVariantList values;
    for (const QString& column : columns) {
        // Placeholders and values are added in step, and the id comes last for the WHERE clause.
        assignments << column + QStringLiteral("=?");
        values << row_.value(column);
    }
    values << id;
    lastError_.clear();
    // False when no transaction could be begun here, as when the caller already holds one; the
    // caller then commits or rolls back.
    const bool own = db.transaction();
    int written = 0;
    int code = SiteOperationSupport::OtherFailure;
    {
        // The block destroys the query before the transaction ends, and its error text must be
        // copied before that.
        QSqlQuery query(db);
        code = SiteOperationSupport::Execute(
            query,
            QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                .arg(table_, assignments.join(QLatin1Char(',')), idColumn_),
            values, &written);
        if (code != SiteOperationSupport::Success)
            lastError_ = query.lastError().text();
    }
    // A statement may succeed and match no row, which counts as a failure.
    const bool ok = code == SiteOperationSupport::Success && written > 0;
    if (own) {
        if (ok && JoiningTransaction::CommitConnection(db))
            return true;
        // Reached after a failed commit as well as a failed update.
        db.rollback();
        return false;
    }
    return ok;
}

} // namespace tess
