#pragma once

#include "common/records/TRecordRow.h"
#include "workstation/sitedb/SiteTextCheck.h"

#include <QMap>
#include <optional>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace tess {

// The edit buffer of an edition window: one row of a site table read by its key, changed in
// memory, and written back by its key with bound values in one transaction.
class EditionRowBuffer {
public:
    EditionRowBuffer(QString table, QString idColumn);

    // Reads the row of `id` (every column, names upper case); false when the read failed or
    // there is no such row.
    bool Read(QSqlDatabase& db, qint32 id);
    TRecordRow& Row() { return row_; }
    const TRecordRow& Row() const { return row_; }
    QVariant Value(const QString& column) const { return row_.value(column); }
    void SetValue(const QString& column, const QVariant& value) { row_.insert(column, value); }

    // Writes `columns` of the buffer into row `id`. One transaction: joined when the connection
    // already holds one, else begun and committed here. False, and rolled back, when the
    // database refuses the statement or no row was written (the row was deleted meanwhile).
    // A text its column cannot hold (`CheckTexts`) stops the write before the statement runs.
    bool Write(QSqlDatabase& db, qint32 id, const QStringList& columns);
    // The database's message of the last refused write (empty when none, or no row written).
    const QString& LastError() const { return lastError_; }

    // The caption a column's field shows under, to name it in a refusal (French; the column's
    // name when none was given).
    void SetCaption(const QString& column, const QString& caption) { captions_[column] = caption; }
    // The refusal of the first text value of `columns` that the character set of its column
    // (read once from the catalogue) cannot hold, "« œ » ne peut pas être enregistré dans Nom";
    // empty when every text fits.
    QString CheckTexts(QSqlDatabase& db, const QStringList& columns);
    // The refusal that stopped the last write (empty when none did).
    const QString& Refusal() const { return refusal_; }

private:
    QString table_;
    QString idColumn_;
    TRecordRow row_;
    QString lastError_;
    QString refusal_;
    QMap<QString, QString> captions_;
    std::optional<QMap<QString, SiteTextCheck::Charset>> charsets_;
};

} // namespace tess
