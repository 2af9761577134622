/*
 * Renders the content of a database as text lines and builds the lines a test expects to find
 * there. Take walks the user tables and then the sequences, passing each field through Text, and
 * Line makes the same kind of line from the expected catalogue. WithColumn and WithValue derive a
 * later state from lines already taken. All of them depend on one layout, a space after the table
 * name, '|' between fields and '=' after the column name, so a change to it must be made in each.
 * Read errors become test failures, and the walk goes on to the next table or sequence.
 */
#include "tests/sitedb/SiteRowsSnapshot.h"

#include "common/firebird/QueryRows.h"
#include "tests/sitedb/ExpectedSiteCatalogue.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <gtest/gtest.h>

namespace tess::test {

namespace {

QString Text(const QVariant& value) {
    // Tested before the type, so that a NULL and an empty text give different results.
    if (value.isNull())
        return SiteRowsSnapshot::Null();
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        // Hex keeps binary content on one line and free of '|': the bytes FF D8 become "ffd8".
        return QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return value.toTime().toString(Qt::ISODateWithMs);
    default: {
        // CHAR columns come back padded.
        QString text = value.toString();
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    }
    }
}

QStringList Names(const QSqlDatabase& db, const QString& sql) {
    QStringList names;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        ADD_FAILURE() << q.lastError().text().toStdString();
    // The system tables pad their names with blanks; the trim matters because the names are later
    // put into statements and line prefixes.
    EXPECT_TRUE(QueryRows::Read(q, [&] { names << q.value(0).toString().trimmed(); }))
        << QueryRows::Error(q).toStdString();
    return names;
}

} // namespace

QString SiteRowsSnapshot::Null() {
    return QStringLiteral("<null>");
}

QStringList SiteRowsSnapshot::Take(const QSqlDatabase& db) {
    QStringList lines;
    // A null system flag counts as 0, a user table. Views have a RDB$VIEW_BLR and are left out,
    // since their rows would only repeat those of the tables.
    const QStringList tables =
        Names(db, "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                  "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1");
    for (const QString& table : tables) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // The name goes in unquoted, so it has to be an ordinary upper-case identifier.
        if (!q.exec(QStringLiteral("SELECT * FROM ") + table)) {
            ADD_FAILURE() << table.toStdString() << ": " << q.lastError().text().toStdString();
            continue;
        }
        EXPECT_TRUE(QueryRows::Read(q, [&] {
            const QSqlRecord record = q.record();
            QStringList fields;
            for (int i = 0; i < record.count(); ++i)
                fields << record.fieldName(i) + QLatin1Char('=') + Text(q.value(i));
            lines << table + QLatin1Char(' ') + fields.join(QLatin1Char('|'));
        })) << QueryRows::Error(q).toStdString();
    }
    const QStringList sequences = Names(db, "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    for (const QString& sequence : sequences) {
        QSqlQuery q(db);
        // A step of 0 reads the sequence without advancing it, so taking a snapshot does not alter
        // the next one.
        if (q.exec(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(sequence)) &&
            q.next())
            lines << QStringLiteral("SEQUENCE %1=%2").arg(sequence, q.value(0).toString());
        else
            ADD_FAILURE() << sequence.toStdString() << ": " << q.lastError().text().toStdString();
    }
    lines.sort();
    return lines;
}

QString SiteRowsSnapshot::Line(const char* table, const Values& values) {
    for (const ExpectedTable& expected : ExpectedSiteTables()) {
        if (qstrcmp(expected.name, table) != 0)
            continue;
        QStringList fields;
        for (const ExpectedColumn& column : expected.columns) {
            // Given values are matched by column name, so their order is free; when a name is
            // given twice, the last value wins.
            QString value = Null();
            for (const auto& [name, given] : values)
                if (qstrcmp(name, column.name) == 0)
                    value = given;
            fields << QLatin1String(column.name) + QLatin1Char('=') + value;
        }
        return QLatin1String(table) + QLatin1Char(' ') + fields.join(QLatin1Char('|'));
    }
    ADD_FAILURE() << "unknown table " << table;
    return {};
}

QStringList SiteRowsSnapshot::WithColumn(const QStringList& lines, const QString& table,
                                         const QString& column, const QString& value) {
    QStringList result;
    // The space ends the name, so a table whose name merely begins with `table` is not matched.
    const QString prefix = table + QLatin1Char(' ');
    for (const QString& line : lines)
        result << (line.startsWith(prefix)
                       ? line + QLatin1Char('|') + column + QLatin1Char('=') + value
                       : line);
    result.sort();
    return result;
}

QStringList SiteRowsSnapshot::WithValue(const QStringList& lines, const QString& table,
                                        const QString& column, const QString& value) {
    QStringList result;
    const QString prefix = table + QLatin1Char(' ');
    for (const QString& line : lines) {
        if (!line.startsWith(prefix)) {
            result << line;
            continue;
        }
        // The line is cut at every '|', so this relies on no stored value holding that character.
        QStringList fields = line.mid(prefix.size()).split(QLatin1Char('|'));
        // The '=' belongs to the comparison: UTI_STATUT does not match a field of
        // UTI_STATUT_CRISE.
        for (QString& field : fields)
            if (field.startsWith(column + QLatin1Char('=')))
                field = column + QLatin1Char('=') + value;
        result << prefix + fields.join(QLatin1Char('|'));
    }
    // A new value can change a line's place, so the order is restored for comparison with Take.
    result.sort();
    return result;
}

} // namespace tess::test
