/*
 * Turns Firebird's system tables into text lines of the form "KIND field|field|...", and picks
 * lines out by the objects they concern. Take runs one query per kind through Rows and appends the
 * results in a fixed order. Without, Only and Column then work on the text alone and find names by
 * their position between the bars, so the order of the first selected columns in each query must
 * stay in step with them. NewDatabase provides the reference list that other snapshots can be
 * compared with.
 */
#include "tests/sitedb/SiteCatalogueSnapshot.h"

#include "common/firebird/QueryRows.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "workstation/sitedb/SiteSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace tess::test {

namespace {

// Runs one query and makes a line of each row. A refused query fails the test without stopping it
// and gives an empty list; a read error also fails the test, but the lines read so far are kept. A
// NULL becomes an empty field.
QStringList Rows(const QSqlDatabase& db, const QString& prefix, const QString& sql) {
    QStringList lines;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        ADD_FAILURE() << q.lastError().text().toStdString();
        return lines;
    }
    EXPECT_TRUE(QueryRows::Read(q, [&] {
        QStringList fields;
        // Values are trimmed because the catalogue can return names padded with blanks, which
        // would break the exact name comparisons in the filters.
        for (int i = 0; i < q.record().count(); ++i)
            fields << q.value(i).toString().trimmed();
        lines << prefix + QLatin1Char(' ') + fields.join(QLatin1Char('|'));
    })) << QueryRows::Error(q).toStdString();
    return lines;
}

} // namespace

QStringList SiteCatalogueSnapshot::Take(const QSqlDatabase& db) {
    QStringList lines;
    // A column declared without a domain gets a generated RDB$ domain whose number depends on
    // creation order, so that name is blanked; its type, length and scale are still read from
    // RDB$FIELDS. Columns of views are listed too, since views are also rows of RDB$RELATIONS.
    // Column() relies on the table being the first field and the column name the third.
    lines << Rows(db, "COLUMN",
                  "SELECT RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION, RF.RDB$FIELD_NAME, "
                  "CASE WHEN RF.RDB$FIELD_SOURCE STARTING WITH 'RDB$' THEN '' "
                  "ELSE RF.RDB$FIELD_SOURCE END, "
                  "F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_LENGTH, "
                  "F.RDB$FIELD_SCALE, F.RDB$CHARACTER_SET_ID, F.RDB$SEGMENT_LENGTH, "
                  "COALESCE(RF.RDB$NULL_FLAG, 0), RF.RDB$DEFAULT_SOURCE, "
                  "F.RDB$COMPUTED_SOURCE "
                  "FROM RDB$RELATION_FIELDS RF "
                  "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                  "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                  "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                  "ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION");
    // The left join keeps constraints that have no index, such as CHECK, with an empty column
    // field. A key over two columns gives two lines. NOT NULL is left out because the COLUMN lines
    // carry the null flag.
    lines << Rows(db, "CONSTRAINT",
                  "SELECT RC.RDB$RELATION_NAME, RC.RDB$CONSTRAINT_TYPE, S.RDB$FIELD_NAME "
                  "FROM RDB$RELATION_CONSTRAINTS RC "
                  "LEFT JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                  "WHERE RC.RDB$CONSTRAINT_TYPE <> 'NOT NULL' "
                  "ORDER BY 1, 2, 3");
    lines << Rows(db, "VIEW",
                  "SELECT RDB$RELATION_NAME, RDB$VIEW_SOURCE FROM RDB$RELATIONS "
                  "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NOT NULL "
                  "ORDER BY 1");
    lines << Rows(db, "PROCEDURE",
                  "SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
                  "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    lines << Rows(db, "TRIGGER",
                  "SELECT RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, "
                  "RDB$TRIGGER_SEQUENCE, COALESCE(RDB$TRIGGER_INACTIVE, 0), "
                  "RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS "
                  "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    // Only the names are read, so two databases whose sequences have reached different values
    // still compare equal.
    lines << Rows(db, "SEQUENCE",
                  "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                  "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    // Indices of their own; those behind keys are told by the CONSTRAINT lines.
    lines << Rows(db, "INDEX",
                  "SELECT I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, COALESCE(I.RDB$UNIQUE_FLAG, 0), "
                  "COALESCE(I.RDB$INDEX_TYPE, 0), COALESCE(I.RDB$INDEX_INACTIVE, 0), "
                  "S.RDB$FIELD_POSITION, S.RDB$FIELD_NAME "
                  "FROM RDB$INDICES I "
                  "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                  "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS ("
                  "SELECT 1 FROM RDB$RELATION_CONSTRAINTS RC "
                  "WHERE RC.RDB$INDEX_NAME = I.RDB$INDEX_NAME) "
                  "ORDER BY 1, 6");
    // Generated domains do not carry the system flag, so they have to be excluded by their RDB$
    // prefix.
    lines << Rows(db, "DOMAIN",
                  "SELECT RDB$FIELD_NAME, RDB$FIELD_TYPE, RDB$FIELD_LENGTH, "
                  "RDB$CHARACTER_SET_ID, COALESCE(RDB$NULL_FLAG, 0), RDB$DEFAULT_SOURCE "
                  "FROM RDB$FIELDS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                  "AND NOT RDB$FIELD_NAME STARTING WITH 'RDB$' ORDER BY 1");
    return lines;
}

namespace {

// A line mentions an object by its first field (table of a column or key, name of anything
// else), and a trigger or index line mentions its table too.
bool Mentions(const QString& line, const QStringList& objects) {
    // For "INDEX IX_A|SECTEURS|0|..." the name is "IX_A" and the table "SECTEURS". In a COLUMN
    // line the second field is a position, which is why the table is compared for triggers and
    // indices alone.
    const QString name = line.section(QLatin1Char(' '), 1).section(QLatin1Char('|'), 0, 0);
    const QString table = line.section(QLatin1Char('|'), 1, 1);
    return objects.contains(name) || ((line.startsWith(QLatin1String("TRIGGER ")) ||
                                       line.startsWith(QLatin1String("INDEX "))) &&
                                      objects.contains(table));
}

} // namespace

const QStringList& SiteCatalogueSnapshot::NewDatabase() {
    // The lambda runs on the first call only. If the creation fails, that test fails and the empty
    // list is kept for the rest of the program. The reference database goes away when the lambda
    // returns; just its text stays.
    static const QStringList lines = [] {
        TempSiteDatabase reference;
        if (!reference.Create(SiteSchema::FrenchOffset)) {
            ADD_FAILURE() << reference.LastError().toStdString();
            return QStringList();
        }
        return Take(reference.Connection());
    }();
    return lines;
}

QStringList SiteCatalogueSnapshot::Without(const QStringList& lines, const QStringList& objects) {
    QStringList kept;
    for (const QString& line : lines)
        if (!Mentions(line, objects))
            kept << line;
    return kept;
}

// Gives exactly the lines that Without drops for the same objects, in their original order.
QStringList SiteCatalogueSnapshot::Only(const QStringList& lines, const QStringList& objects) {
    QStringList kept;
    for (const QString& line : lines)
        if (Mentions(line, objects))
            kept << line;
    return kept;
}

QStringList SiteCatalogueSnapshot::Column(const QStringList& lines, const QString& table,
                                          const QString& column) {
    QStringList kept;
    // The closing bar keeps a table from matching another whose name merely begins the same way.
    // The list is empty when the column does not exist.
    const QString prefix = QStringLiteral("COLUMN ") + table + QLatin1Char('|');
    for (const QString& line : lines)
        if (line.startsWith(prefix) && line.section(QLatin1Char('|'), 2, 2) == column)
            kept << line;
    return kept;
}

} // namespace tess::test
