// Compares Firebird's own catalogue of a newly created site database with the schema written
// out in ExpectedSiteCatalogue.h: tables, columns in order with type, length, character set,
// nullability and default, keys, the index of the candidate free user numbers, the view,
// procedures, triggers and sequences, and the absence of any other constraint or index.
#include "common/firebird/QueryRows.h"
#include "tests/sitedb/ExpectedSiteCatalogue.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "tests/support/QStringPrinter.h"
#include "workstation/sitedb/SiteSchema.h"

#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace tess::test {
namespace {

// Firebird's system tables hold object names in fixed-length columns padded with blanks, so a name
// read from them equals an expected name only after trimming. NULL becomes an empty string.
QString Trimmed(const QVariant& value) {
    return value.toString().trimmed();
}

// "DEFAULT 'O'" -> "'O'"
QString DefaultText(const QVariant& source) {
    // simplified() turns line breaks and runs of blanks into single blanks, so the layout of the
    // schema script does not matter. Firebird keeps the source text as it was typed, hence the
    // case-insensitive test; 7 is the length of the word DEFAULT.
    QString text = source.toString().simplified();
    if (text.startsWith(QLatin1String("DEFAULT"), Qt::CaseInsensitive))
        text = text.mid(7).trimmed();
    return text;
}

// Only differences from the database default are spelled out: no suffix means either a type
// without character set or set 21. An id not listed here is rendered with its number, so an
// unforeseen character set appears in the failed comparison instead of passing for the default.
QString CharsetSuffix(const QVariant& charsetId) {
    if (charsetId.isNull())
        return {};
    switch (charsetId.toInt()) {
    case 2:
        return QStringLiteral(" ASCII");
    case 21:
        return {}; // the database's default character set
    default:
        return QStringLiteral(" CHARSET%1").arg(charsetId.toInt());
    }
}

// The base type of a field of RDB$FIELDS, in the notation of ExpectedSiteCatalogue.h.
QString BaseType(const QSqlQuery& q, int typeCol) {
    // Reads six consecutive result columns from typeCol on, in the order of FieldColumns. A query
    // that uses this function must select FieldColumns last and pass the number of columns that
    // stand before it.
    const int type = q.value(typeCol).toInt();
    const int subType = q.value(typeCol + 1).toInt();
    const int charLength = q.value(typeCol + 2).toInt();
    const QVariant charset = q.value(typeCol + 3);
    const int segment = q.value(typeCol + 4).toInt();
    const int scale = q.value(typeCol + 5).toInt();
    switch (type) {
    case 7:
        // Firebird stores NUMERIC and DECIMAL as scaled integers under the same type codes, so
        // type 7 alone does not prove a SMALLINT. A scale of -2, for instance, gives
        // NUMERIC/SMALLINT; precision and scale are not rendered.
        return scale == 0 && subType == 0 ? "SMALLINT" : "NUMERIC/SMALLINT";
    case 8:
        return scale == 0 && subType == 0 ? "INTEGER" : "NUMERIC/INTEGER";
    case 16:
        return scale == 0 && subType == 0 ? "BIGINT" : "NUMERIC/BIGINT";
    case 12:
        return "DATE";
    case 13:
        return "TIME";
    case 35:
        return "TIMESTAMP";
    case 14:
        // The length is in characters, as in the declaration, not in bytes.
        return QStringLiteral("CHAR(%1)").arg(charLength) + CharsetSuffix(charset);
    case 37:
        return QStringLiteral("VARCHAR(%1)").arg(charLength) + CharsetSuffix(charset);
    case 261:
        // Only sub-type 1, text, has a meaningful character set; for the other sub-types the
        // suffix is left out whatever the catalogue holds.
        return QStringLiteral("BLOB SUB_TYPE %1 SEGMENT SIZE %2").arg(subType).arg(segment) +
               (subType == 1 ? CharsetSuffix(charset) : QString());
    default:
        // An unlisted type code yields a text with its number, so that the comparison fails and
        // names the code.
        return QStringLiteral("TYPE%1").arg(type);
    }
}

// Select list that BaseType reads by position: a change of order or number here must be made there
// too. The query that takes it in through %1 must give RDB$FIELDS the alias F.
constexpr const char* FieldColumns =
    "F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$CHARACTER_LENGTH, F.RDB$CHARACTER_SET_ID, "
    "F.RDB$SEGMENT_LENGTH, F.RDB$FIELD_SCALE";

// The tests share one database, created once per suite, because they examine the result of
// creation and nearly all of them only read. The static helpers turn catalogue rows into text in
// the notation of the expected lists, so a failure shows both sides in readable form.
class SiteSchemaCatalogueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        site_ = std::make_unique<TempSiteDatabase>();
        // The result is kept rather than asserted here, so that SetUp can make a failed creation a
        // fatal failure of each test, with the database's own error text, before the test body
        // runs.
        created_ = site_->Create(SiteSchema::FrenchOffset);
    }
    // Releases the database at the end of the suite; left to static destruction, it would go at a
    // point whose order relative to other source files' statics is not fixed.
    static void TearDownTestSuite() { site_.reset(); }

    void SetUp() override { ASSERT_TRUE(created_) << site_->LastError().toStdString(); }

    // Runs one statement with its values bound to the ? placeholders in order. A failure is
    // reported with the SQL text but does not stop the test: the caller then gets a query without
    // rows. Rows can be read once only, from first to last, because forward-only mode is set
    // before execution.
    static QSqlQuery Run(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(site_->Connection());
        q.setForwardOnly(true);
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << sql.toStdString();
        return q;
    }

    // Collects the first column of each row, trimmed; other columns are ignored. The result of
    // Read is checked in addition to that of exec, because an error during fetching would
    // otherwise look like a shorter list.
    static QStringList Strings(const QString& sql, const QVariantList& values = {}) {
        QStringList result;
        QSqlQuery q = Run(sql, values);
        EXPECT_TRUE(QueryRows::Read(q, [&] { result << Trimmed(q.value(0)); }))
            << QueryRows::Error(q).toStdString();
        return result;
    }

    // Primary-key column of each table: table -> column.
    static QMap<QString, QString> PrimaryKeys() {
        // A key's columns are found through the index that enforces it, as the constraint row
        // names only the index. The map holds one column per table and so describes single-column
        // keys; a second segment would replace the first.
        QMap<QString, QString> keys;
        QSqlQuery q = Run("SELECT RC.RDB$RELATION_NAME, S.RDB$FIELD_NAME "
                          "FROM RDB$RELATION_CONSTRAINTS RC "
                          "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                          "WHERE RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'");
        EXPECT_TRUE(QueryRows::Read(q, [&] {
            keys.insert(Trimmed(q.value(0)), Trimmed(q.value(1)));
        })) << QueryRows::Error(q).toStdString();
        return keys;
    }

    // Renders each column as name, type or domain, then COMPUTED, NOT NULL, PRIMARY KEY and
    // DEFAULT as far as they apply. The expected definitions are compared as plain text, so they
    // must use the same order and spacing.
    static QStringList RenderedColumns(const QString& table) {
        const QMap<QString, QString> keys = PrimaryKeys();
        QStringList result;
        QSqlQuery q =
            Run(QStringLiteral("SELECT RF.RDB$FIELD_NAME, RF.RDB$FIELD_SOURCE, "
                               "RF.RDB$NULL_FLAG, RF.RDB$DEFAULT_SOURCE, "
                               "F.RDB$DEFAULT_SOURCE, F.RDB$COMPUTED_BLR, %1 "
                               "FROM RDB$RELATION_FIELDS RF "
                               "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                               "WHERE RF.RDB$RELATION_NAME = ? "
                               "ORDER BY RF.RDB$FIELD_POSITION")
                    .arg(FieldColumns),
                {table});
        EXPECT_TRUE(QueryRows::Read(q, [&] {
            const QString name = Trimmed(q.value(0));
            const QString source = Trimmed(q.value(1));
            // A column declared with a plain type gets a domain that Firebird creates and names
            // RDB$ plus a number. That name means nothing to the schema, so the type is rendered
            // instead; a domain of the schema appears by name. The six columns selected before
            // FieldColumns occupy 0 to 5, hence index 6.
            QString text = source.startsWith("RDB$") ? BaseType(q, 6) : source;
            if (!q.value(5).isNull())
                text += " COMPUTED";
            // For a table without a primary key, value() returns an empty string, which equals no
            // column name.
            const bool primary = keys.value(table) == name;
            // A key column is flagged NOT NULL as well, but the expected notation writes just
            // PRIMARY KEY for it. The flag is the column's own: NOT NULL inherited from a domain
            // is not shown, and the domain test covers it.
            if (q.value(2).toInt() == 1 && !primary)
                text += " NOT NULL";
            if (primary)
                text += " PRIMARY KEY";
            const QVariant ownDefault = q.value(3);
            // A column's own default overrides that of its domain. A D_SOCIETES column without one
            // of its own takes the domain's "DEFAULT 1" and is rendered as "D_SOCIETES DEFAULT 1".
            const QVariant effective = ownDefault.isNull() ? q.value(4) : ownDefault;
            if (!effective.isNull())
                text += " DEFAULT " + DefaultText(effective);
            result << name + " " + text;
        })) << QueryRows::Error(q).toStdString();
        return result;
    }

    static std::unique_ptr<TempSiteDatabase> site_;
    static bool created_;
};

std::unique_ptr<TempSiteDatabase> SiteSchemaCatalogueTest::site_;
bool SiteSchemaCatalogueTest::created_ = false;

TEST_F(SiteSchemaCatalogueTest, DatabaseHasPageSizeDialectAndCharacterSet) {
    // Both tables have a single row, so the cross join gives exactly one row.
    QSqlQuery q = Run("SELECT M.MON$PAGE_SIZE, M.MON$SQL_DIALECT, D.RDB$CHARACTER_SET_NAME "
                      "FROM MON$DATABASE M CROSS JOIN RDB$DATABASE D");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 16384);
    EXPECT_EQ(q.value(1).toInt(), 3);
    EXPECT_EQ(Trimmed(q.value(2)), "ISO8859_1");
}

TEST_F(SiteSchemaCatalogueTest, DomainsAreTheTwoOfTheSchema) {
    QStringList domains;
    // Domains that Firebird made for plain column types are left out by their RDB$ prefix. Three
    // columns precede FieldColumns, so BaseType starts at 3. For D_LIBELLE, type 37, length 16,
    // character set 2 and null flag 1 give "VARCHAR(16) ASCII NOT NULL".
    QSqlQuery q = Run(QStringLiteral("SELECT F.RDB$FIELD_NAME, F.RDB$NULL_FLAG, "
                                     "F.RDB$DEFAULT_SOURCE, %1 FROM RDB$FIELDS F "
                                     "WHERE COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0 "
                                     "AND F.RDB$FIELD_NAME NOT STARTING WITH 'RDB$' "
                                     "ORDER BY F.RDB$FIELD_NAME")
                          .arg(FieldColumns));
    EXPECT_TRUE(QueryRows::Read(q, [&] {
        QString text = Trimmed(q.value(0)) + " " + BaseType(q, 3);
        if (q.value(1).toInt() == 1)
            text += " NOT NULL";
        if (!q.value(2).isNull())
            text += " DEFAULT " + DefaultText(q.value(2));
        domains << text;
    })) << QueryRows::Error(q).toStdString();
    EXPECT_EQ(domains,
              QStringList({"D_LIBELLE VARCHAR(16) ASCII NOT NULL", "D_SOCIETES BIGINT DEFAULT 1"}));
}

TEST_F(SiteSchemaCatalogueTest, RelationsAreExactlyTheTablesAndTheView) {
    // Compared as sets, since the catalogue query has no ORDER BY and the order of relations has
    // no meaning.
    QSet<QString> expected;
    for (const ExpectedTable& table : ExpectedSiteTables())
        expected.insert(table.name);
    expected.insert("V_UTILISATEURS");
    const QStringList actual = Strings("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    EXPECT_EQ(QSet<QString>(actual.begin(), actual.end()), expected);
    // The names alone would also match if V_UTILISATEURS were a table; only a view has a
    // RDB$VIEW_BLR.
    EXPECT_EQ(Strings("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                      "WHERE RDB$VIEW_BLR IS NOT NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
              QStringList({"V_UTILISATEURS"}));
}

TEST_F(SiteSchemaCatalogueTest, EveryTableHasItsColumnsInOrder) {
    for (const ExpectedTable& table : ExpectedSiteTables()) {
        QStringList expected;
        for (const ExpectedColumn& column : table.columns)
            expected << QString::fromLatin1(column.name) + " " + column.definition;
        // Lists are compared, so a column in the wrong position fails just like a missing one. The
        // check is not fatal: the remaining tables are still examined.
        EXPECT_EQ(RenderedColumns(table.name), expected) << "table " << table.name;
    }
}

TEST_F(SiteSchemaCatalogueTest, ViewListsItsColumnsInOrder) {
    QStringList expected;
    for (const char* column : ExpectedViewColumns())
        expected << column;
    EXPECT_EQ(Strings("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS "
                      "WHERE RDB$RELATION_NAME = 'V_UTILISATEURS' ORDER BY RDB$FIELD_POSITION"),
              expected);
}

TEST_F(SiteSchemaCatalogueTest, OnlyPrimaryKeysAndNotNullConstraintsExist) {
    // Primary keys: exactly the columns marked PRIMARY KEY.
    QMap<QString, QString> expectedKeys;
    QSet<QString> expectedNotNull;
    for (const ExpectedTable& table : ExpectedSiteTables())
        for (const ExpectedColumn& column : table.columns) {
            const QString definition = column.definition;
            if (definition.contains("PRIMARY KEY"))
                expectedKeys.insert(table.name, column.name);
            // Primary keys count here because Firebird records a NOT NULL constraint for a key
            // column too.
            if (definition.contains("PRIMARY KEY") || definition.contains("NOT NULL"))
                expectedNotNull.insert(QString(table.name) + "." + column.name);
        }
    EXPECT_EQ(PrimaryKeys(), expectedKeys);

    // Column-level NOT NULL constraints: exactly the columns declared NOT NULL (primary keys
    // included); domain NOT NULL (D_LIBELLE) makes no constraint of its own.
    QSet<QString> notNull;
    // For a NOT NULL constraint, RDB$CHECK_CONSTRAINTS holds the column name in RDB$TRIGGER_NAME,
    // despite the name of that field.
    QSqlQuery q = Run("SELECT RC.RDB$RELATION_NAME, CC.RDB$TRIGGER_NAME "
                      "FROM RDB$RELATION_CONSTRAINTS RC "
                      "JOIN RDB$CHECK_CONSTRAINTS CC ON CC.RDB$CONSTRAINT_NAME = "
                      "RC.RDB$CONSTRAINT_NAME "
                      "WHERE RC.RDB$CONSTRAINT_TYPE = 'NOT NULL'");
    EXPECT_TRUE(QueryRows::Read(q, [&] {
        notNull.insert(Trimmed(q.value(0)) + "." + Trimmed(q.value(1)));
    })) << QueryRows::Error(q).toStdString();
    EXPECT_EQ(notNull, expectedNotNull);

    // No unique, foreign-key or check constraint.
    EXPECT_EQ(Strings("SELECT DISTINCT C.RDB$CONSTRAINT_TYPE FROM RDB$RELATION_CONSTRAINTS C "
                      "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = C.RDB$RELATION_NAME "
                      "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"),
              QStringList({"NOT NULL", "PRIMARY KEY"}));

    // No index but those of the primary keys and the expected ones.
    const QStringList indices = Strings("SELECT RDB$INDEX_NAME FROM RDB$INDICES "
                                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    // The names of the key indices are read from the constraints instead of being written out, as
    // Firebird generates them when the schema gives none.
    QStringList keyIndices = Strings("SELECT RDB$INDEX_NAME FROM RDB$RELATION_CONSTRAINTS "
                                     "WHERE RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'");
    for (const ExpectedIndex& index : ExpectedIndices())
        keyIndices << index.name;
    EXPECT_EQ(QSet<QString>(indices.begin(), indices.end()),
              QSet<QString>(keyIndices.begin(), keyIndices.end()));
    // Ties the number of indices to the expected lists: with, say, ten keyed tables and one
    // further index it must be 11. The sets above cannot show a name that stands in both lists.
    EXPECT_EQ(indices.size(), expectedKeys.size() + int(ExpectedIndices().size()));
}

TEST_F(SiteSchemaCatalogueTest, IndicesOutsideKeysAreOnTheirColumnInTheirOrder) {
    for (const ExpectedIndex& index : ExpectedIndices()) {
        // The join gives one row per index column and only the first is read; the check that
        // RDB$SEGMENT_COUNT is 1 makes that row the whole index. COALESCE reads an unset flag as
        // 0: not unique, ascending, active.
        QSqlQuery q = Run("SELECT I.RDB$RELATION_NAME, COALESCE(I.RDB$UNIQUE_FLAG, 0), "
                          "COALESCE(I.RDB$INDEX_TYPE, 0), COALESCE(I.RDB$INDEX_INACTIVE, 0), "
                          "I.RDB$SEGMENT_COUNT, S.RDB$FIELD_NAME "
                          "FROM RDB$INDICES I "
                          "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                          "WHERE I.RDB$INDEX_NAME = ?",
                          {index.name});
        // Fatal, because without a row the following values would be read from no record.
        ASSERT_TRUE(q.next()) << index.name;
        EXPECT_EQ(Trimmed(q.value(0)), index.table) << index.name;
        EXPECT_EQ(q.value(1).toInt(), index.unique ? 1 : 0) << index.name;
        EXPECT_EQ(q.value(2).toInt(), index.descending ? 1 : 0) << index.name;
        EXPECT_EQ(q.value(3).toInt(), 0) << index.name; // active
        EXPECT_EQ(q.value(4).toInt(), 1) << index.name;
        EXPECT_EQ(Trimmed(q.value(5)), index.column) << index.name;
    }
}

TEST_F(SiteSchemaCatalogueTest, CreationProceduresHaveTheirParameters) {
    QStringList expected;
    for (const char* procedure : ExpectedProcedures())
        expected << procedure;
    QStringList actual = Strings("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES "
                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    // Both sides are sorted by the same Qt comparison, independent of the order in which the
    // database returns rows. Unlike a set, a sorted list also keeps duplicates visible.
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    ASSERT_EQ(actual, expected);

    for (const char* procedure : ExpectedProcedures()) {
        QStringList parameters;
        // Parameter type 0 is input and 1 is output, so inputs come first; numbering starts afresh
        // in each group, hence the two sort keys.
        QSqlQuery q =
            Run(QStringLiteral("SELECT P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NAME, "
                               "P.RDB$NULL_FLAG, %1 FROM RDB$PROCEDURE_PARAMETERS P "
                               "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
                               "WHERE P.RDB$PROCEDURE_NAME = ? "
                               "ORDER BY P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER")
                    .arg(FieldColumns),
                {procedure});
        EXPECT_TRUE(QueryRows::Read(q, [&] {
            // The explicit QString makes + join strings, which two character literals could not
            // do. P_LIB, with type 37, length 11, the default character set and null flag 1,
            // becomes "IN P_LIB VARCHAR(11) NOT NULL".
            parameters << QString(q.value(0).toInt() == 0 ? "IN " : "OUT ") + Trimmed(q.value(1)) +
                              " " + BaseType(q, 3) + (q.value(2).toInt() == 1 ? " NOT NULL" : "");
        })) << QueryRows::Error(q).toStdString();
        EXPECT_EQ(parameters, QStringList({"IN P_MAX INTEGER NOT NULL",
                                           "IN P_LIB VARCHAR(11) NOT NULL", "OUT P_ID INTEGER"}))
            << procedure;
        // A body that ends with SUSPEND makes the procedure selectable as well as executable.
        QSqlQuery type = Run("SELECT RDB$PROCEDURE_TYPE FROM RDB$PROCEDURES "
                             "WHERE RDB$PROCEDURE_NAME = ?",
                             {procedure});
        ASSERT_TRUE(type.next());
        EXPECT_EQ(type.value(0).toInt(), 1) << procedure;
    }
}

TEST_F(SiteSchemaCatalogueTest, TriggersAreActiveAtPositionZeroOnTheirTables) {
    QStringList expected;
    // The two closing zeros stand for position 0 and for an inactive flag of 0, that is, active.
    // They match the fourth and fifth values of the rows rendered below.
    for (const ExpectedTrigger& trigger : ExpectedTriggers())
        expected
            << QStringLiteral("%1 %2 %3 0 0").arg(trigger.name, trigger.table).arg(trigger.type);
    QStringList actual;
    QSqlQuery q = Run("SELECT RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, "
                      "RDB$TRIGGER_SEQUENCE, COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM RDB$TRIGGERS "
                      "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    // Each trigger becomes one line of text, so a wrong table, type, position or state shows up in
    // a single comparison.
    EXPECT_TRUE(QueryRows::Read(q, [&] {
        actual << QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(Trimmed(q.value(0)), Trimmed(q.value(1)))
                      .arg(q.value(2).toInt())
                      .arg(q.value(3).toInt())
                      .arg(q.value(4).toInt());
    })) << QueryRows::Error(q).toStdString();
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, expected);
}

// The sequences exist and stand at 0, so that the first key each gives is 1. This is the only
// test of the suite that writes, and it writes each keyed table once.
TEST_F(SiteSchemaCatalogueTest, SequencesStartSoThatTheFirstKeyIsOne) {
    QStringList expected;
    for (const char* sequence : ExpectedSequences())
        expected << sequence;
    QStringList actual = Strings("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    ASSERT_EQ(actual, expected);
    // GEN_ID with an increment of 0 reads a sequence without advancing it. This must come before
    // the inserts below, which draw keys. The sequence name is put into the text because an
    // identifier cannot be bound as a parameter.
    for (const char* sequence : ExpectedSequences())
        EXPECT_EQ(
            site_->Scalar(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(sequence))
                .toLongLong(),
            0)
            << sequence;

    // The statements leave out the key columns, so the database itself has to supply the keys. The
    // other tests read only the catalogue and are not affected by these rows.
    ASSERT_TRUE(site_->Exec("INSERT INTO T_BADGES_BDG (BDG_TYPE, BDG_NUMERO) VALUES (0, '123')"));
    ASSERT_TRUE(site_->Exec("INSERT INTO T_EVENEMENTS_EVEN (EVEN_JXR, EVEN_COD_SITE, EVEN_NUMERO, "
                            "EVEN_LIBELLE, EVEN_NUM_ACTION, EVEN_LIB_ACTION) "
                            "VALUES (1, 'S1', 3, 'Centrale', 1, 'Marche')"));
    ASSERT_TRUE(site_->Exec("INSERT INTO T_HISTORIQUE_FIL (FIL_NOM) VALUES ('Filtre')"));
    ASSERT_TRUE(site_->Exec("INSERT INTO T_RAPPORTS_RAP (RAP_NOM) VALUES ('Rapport')"));
    // Each table holds just the one row inserted above, so the query needs no WHERE clause.
    EXPECT_EQ(site_->Scalar("SELECT BDG_ID FROM T_BADGES_BDG").toLongLong(), 1);
    EXPECT_EQ(site_->Scalar("SELECT EVEN_ID FROM T_EVENEMENTS_EVEN").toLongLong(), 1);
    EXPECT_EQ(site_->Scalar("SELECT FIL_ID FROM T_HISTORIQUE_FIL").toLongLong(), 1);
    EXPECT_EQ(site_->Scalar("SELECT RAP_ID FROM T_RAPPORTS_RAP").toLongLong(), 1);
}

} // namespace
} // namespace tess::test
