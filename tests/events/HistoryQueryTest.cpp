// The history statement and its clauses, the rows it reads on a real site database, the three
// exports read back and the history report, without the window.
#include "workstation/events/HistoryQuery.h"
#include "workstation/events/HistoryExports.h"
#include "workstation/events/HistoryReport.h"
#include "workstation/events/HistoryRowStore.h"
#include "workstation/events/HistoryRows.h"

#include "common/platform/ExceptionChain.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "workstation/reports/ReportLayout.h"
#include "workstation/reports/ReportPainter.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

// The select list as nine lines in the order HistoryRows::Read returns its cells. Two lines join
// columns with || and give one cell each: label and action become "Acces refuse", EVEN_JXR 3 and
// EVEN_CPT_CENT 42 become "3.42". Moving a line here moves a column in the tests that go by cell
// index.
const QStringList kColumnLines{
    "EVEN_TIME_RECPT,", "EVEN_TIME_EVEN,", "EVEN_LIBELLE || ' ' || EVEN_LIB_ACTION,",
    "EVEN_NOM_UTIL,",   "EVEN_LIB_MODUL,", "EVEN_LIB_AUTRE,",
    "EVEN_NUM_BADGE,",  "EVEN_NOM_CENT,",  "EVEN_JXR || '.' || EVEN_CPT_CENT"};

// Stands in for the lookup from a badge's id to its number. The map is captured by value, so the
// returned function stays usable after the argument is gone.
HistoryQuery::IdentifierNumber Identifiers(QMap<qint32, QString> numbers) {
    return [numbers](qint32 id) -> std::optional<QString> {
        if (!numbers.contains(id))
            return std::nullopt;
        // An id that is present with an empty number returns "" rather than nullopt, so the two
        // cases reach the clause builder as different answers.
        return numbers.value(id);
    };
}

TEST(HistoryQueryTest, TheExampleGivesItsLinesInOrderWithItsValuesBound) {
    HistorySearch search;
    search.sectorMask = 0x5; // sectors 1 and 3
    search.useFilter = true;
    search.filter.categoryValid = true;
    search.filter.categoryKind = 0;
    search.filter.categoryChoice = 1;
    search.filter.categoryNumber = 12;
    search.filter.conditionValid = true;
    search.filter.conditionKind = 3;
    search.filter.conditionChoice = 2;
    search.filter.conditionText = "Hall";
    const HistoryQuery::Statement statement = HistoryQuery::BuildHistoryQuery(search, {});
    // The row limit sits on its own line right after "select" and is a bound parameter, which
    // makes it the first value of the statement.
    QStringList expected{"select", " first ? "};
    expected << kColumnLines << "from T_EVENEMENTS_EVEN "
             << " WHERE "
             << " (BIN_AND(EVEN_SOCIETES,CAST(? AS INTEGER)) !=0) "
             << "AND (EVEN_NUM_UTIL=?)"
             << "AND (EVEN_TYP_MODUL='LECT' and EVEN_LIB_MODUL=?)"
             << "order by EVEN_ID desc";
    EXPECT_EQ(statement.lines, expected);
    // The values must follow the order of the question marks in the text: limit, sector mask, user
    // number, reader name. The 1000 is the limit a new HistorySearch starts with, as this test
    // sets none.
    EXPECT_EQ(statement.values, (QVariantList{1000, 5, 12, "Hall"}));
    EXPECT_EQ(statement.Text(), expected.join("\r\n"));

    // The same filter is not used with "Ne pas utiliser de filtre"; no limit, no first line.
    search.useFilter = false;
    // Turning the limit off removes both the "first" line and its value. The count goes from 17 to
    // 14: the limit line and the two filter clauses are gone, leaving select, nine columns, from,
    // WHERE, the mask clause and the order.
    search.limited = false;
    const HistoryQuery::Statement plain = HistoryQuery::BuildHistoryQuery(search, {});
    EXPECT_EQ(plain.lines.size(), 14);
    // With no limit line the first column moves up from index 2 to index 1, so code that addresses
    // lines by position depends on the limit being set or not.
    EXPECT_EQ(plain.lines[1], kColumnLines[0]);
    EXPECT_EQ(plain.values, QVariantList{5});
}

// Clauses are compared character for character, outer spaces included. A criterion that narrows
// nothing must give both an empty clause and no value, or the later parameters would shift.
TEST(HistoryQueryTest, CriterionClausesOfEveryKindAndChoice) {
    // Id 7 has a number, id 8 has an empty one and id 9 is absent. The last two must both give the
    // clause with 'NULL', a quoted four-letter text and not an SQL null, so a badge that cannot be
    // resolved does not widen the search to all badges.
    const auto identifiers = Identifiers({{7, "12345678"}, {8, ""}});
    const struct {
        int kind, choice, number;
        const char* text;
        const char* clause;
        QVariantList values;
    } cases[] = {
        {0, 0, 0, "", "AND (EVEN_NUM_UTIL <> 0)", {}},
        {0, 2, 0, "O'Neil", "AND (EVEN_NOM_UTIL=?)", {"O'Neil"}},
        {0, 3, 0, "", "", {}},
        {1, 1, 4, "", "", {}}, // families narrow nothing
        {4, 0, 0, "", "", {}}, // nor anti-passback zones
        {5, 0, 0, "", "", {}},
        {2, 0, 0, "", "AND (EVEN_NUM_BADGE <> '')", {}},
        {2, 1, 7, "", " AND (EVEN_NUM_BADGE=?) ", {"12345678"}},
        {2, 1, 9, "", " AND (EVEN_NUM_BADGE='NULL') ", {}}, // deleted since
        {2, 1, 8, "", " AND (EVEN_NUM_BADGE='NULL') ", {}}, // no number
        {2, 2, 0, "ABC", " AND (EVEN_NUM_BADGE=?) ", {"ABC"}},
        {2, 2, 0, "", " AND (EVEN_NUM_BADGE='NULL') ", {}},
        {2, 3, 0, "", "", {}},
        {3, 0, 0, "", "AND (EVEN_TYP_MODUL = 'LECT')", {}},
        {3, 1, 65, "", "AND (EVEN_TYP_MODUL='LECT' and EVEN_NUM_MODUL=?)", {65}},
    };
    for (const auto& c : cases) {
        // A fresh list for each case, because the builder hands its parameters back through this
        // argument and the check covers the whole list.
        QVariantList values;
        EXPECT_EQ(HistoryQuery::BuildCriterionClause(c.kind, c.choice, c.number, c.text,
                                                     identifiers, values),
                  c.clause)
            << c.kind << "/" << c.choice;
        // The label holds kind and choice but not the number, so the three cases of kind 2, choice
        // 1 fail under the same "2/1"; the clause printed with the failure helps tell them apart.
        EXPECT_EQ(values, c.values) << c.kind << "/" << c.choice;
    }
}

// The event code is bound as two values: 105 gives EVEN_NUMERO 1 and EVEN_NUM_ACTION 5, and 104
// gives 1 and 4. The refusal detail 12 comes third, after them.
TEST(HistoryQueryTest, EventClauseAddsTheRefusalDetailOnlyFor105) {
    THistoryFilter filter;
    filter.eventValid = true;
    filter.refusalValid = true;
    filter.refusalDetail = 12;
    filter.eventCode = 105;
    QVariantList values;
    EXPECT_EQ(HistoryQuery::BuildEventClause(filter, values),
              "AND (EVEN_NUMERO=? and EVEN_NUM_ACTION=?) AND (EVEN_TYP_AUTRE='LIST' and "
              "EVEN_NUM_AUTRE=?)");
    EXPECT_EQ(values, (QVariantList{1, 5, 12}));
    // refusalValid and refusalDetail stay set on purpose: with another code they must add neither
    // a clause nor a value.
    filter.eventCode = 104;
    // Emptied so that the next check sees the values of the second call alone.
    values.clear();
    EXPECT_EQ(HistoryQuery::BuildEventClause(filter, values),
              "AND (EVEN_NUMERO=? and EVEN_NUM_ACTION=?)");
    EXPECT_EQ(values, (QVariantList{1, 4}));

    // Code 0 adds nothing although valid; the date clause binds both bounds.
    HistorySearch search;
    search.useFilter = true;
    search.filter = filter;
    search.filter.eventCode = 0;
    search.byDates = true;
    search.from = QDateTime(QDate(2026, 1, 2), QTime(0, 0));
    // The half second is there to be dropped: the bound value expected below is 10:11:12 exactly.
    search.to = QDateTime(QDate(2026, 1, 3), QTime(10, 11, 12, 500));
    const HistoryQuery::Statement statement = HistoryQuery::BuildHistoryQuery(search, {});
    // Fourteen lines come first: select, the limit, nine columns, from, WHERE and the mask clause.
    // The date clause directly at index 14 shows that event code 0 left not even an empty line.
    EXPECT_EQ(statement.lines.mid(14),
              (QStringList{" AND (EVEN_TIME_EVEN >= ? AND EVEN_TIME_EVEN <= ?) ",
                           "order by EVEN_ID desc"}));
    // Skips the limit and the sector mask, which are bound ahead of the dates.
    EXPECT_EQ(statement.values.mid(2),
              (QVariantList{search.from, QDateTime(QDate(2026, 1, 3), QTime(10, 11, 12))}));
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own site
// database and sees no events of the others.
class HistoryRowsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(site_.Create(0)) << site_.LastError().toStdString(); }

    // Inserts one event, with the same instant as reception and event time. EVEN_ID is not given,
    // and since the history is ordered by it descending, the order of the calls decides the order
    // of the rows. The seven values must match the question marks in turn. A failed ASSERT in here
    // leaves this helper but not the calling test.
    void AddEvent(const QDateTime& time, qint64 sectors, const QString& user = "Durand",
                  const QString& badge = "1234", int number = 1, int action = 5) {
        ASSERT_TRUE(site_.Exec(
            "INSERT INTO T_EVENEMENTS_EVEN (EVEN_TIME_RECPT, EVEN_TIME_EVEN, EVEN_JXR, "
            "EVEN_COD_SITE, EVEN_NUMERO, EVEN_LIBELLE, EVEN_NUM_ACTION, EVEN_LIB_ACTION, "
            "EVEN_NOM_UTIL, EVEN_NUM_BADGE, EVEN_NOM_CENT, EVEN_TYP_MODUL, EVEN_LIB_MODUL, "
            "EVEN_LIB_AUTRE, EVEN_SOCIETES, EVEN_CPT_CENT) VALUES (?, ?, 3, 'S', ?, 'Acces', ?, "
            "'refuse', ?, ?, 'Hall', 'LECT', 'Porte', '', ?, 42)",
            {time, time, number, action, user, badge, sectors}))
            << site_.LastError().toStdString();
    }

    TempSiteDatabase site_;
};

TEST_F(HistoryRowsTest, RowsComeNewestFirstWithinTheLimitSectorsAndDates) {
    const QDateTime base(QDate(2026, 3, 1), QTime(8, 0));
    AddEvent(base, 1, "A");
    AddEvent(base.addSecs(60), 2, "B");
    // 4294967295 has its 32 low bits set, so the event shares a bit with any sector mask in that
    // range. It needs the 64-bit parameter, being beyond a signed 32-bit integer.
    AddEvent(base.addSecs(120), 4294967295LL, "C'D");
    HistorySearch search;
    // Mask 1 keeps A (1 & 1 = 1) and C'D, and drops B (2 & 1 = 0). C'D was inserted last and so
    // comes first.
    search.sectorMask = 1;
    QList<QStringList> rows =
        HistoryRows::Read(site_.Connection(), HistoryQuery::BuildHistoryQuery(search, {}));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{"01/03/2026 08:02:00", "01/03/2026 08:02:00", "Acces refuse",
                                    "C'D", "Porte", "", "1234", "Hall", "3.42"}));
    EXPECT_EQ(rows[1][3], "A");

    search.limit = 1;
    EXPECT_EQ(
        HistoryRows::Read(site_.Connection(), HistoryQuery::BuildHistoryQuery(search, {})).size(),
        1);
    // A limit of 0 is a real limit and returns no rows. Reading without a limit takes limited =
    // false instead.
    search.limit = 0;
    EXPECT_TRUE(HistoryRows::Read(site_.Connection(), HistoryQuery::BuildHistoryQuery(search, {}))
                    .isEmpty());
    search.limit = 1000;
    // No sector chosen means no rows: the bitwise and with 0 is 0 for each event, so the "!=0"
    // test fails.
    search.sectorMask = 0;
    EXPECT_TRUE(HistoryRows::Read(site_.Connection(), HistoryQuery::BuildHistoryQuery(search, {}))
                    .isEmpty());

    // Dates on the event time, both bounds inclusive; reversed bounds give nothing.
    search.sectorMask = -1;
    // The bounds are 08:00 and 08:01. A and B lie exactly on them and are kept, while C'D at 08:02
    // falls outside. Mask -1 has all bits set, so the sectors do not influence the count.
    search.byDates = true;
    search.from = base;
    search.to = base.addSecs(60);
    EXPECT_EQ(
        HistoryRows::Read(site_.Connection(), HistoryQuery::BuildHistoryQuery(search, {})).size(),
        2);
    // Read does not put the bounds back in order: no time can be both at or after 08:01 and at or
    // before 08:00, and the result is empty without an error.
    std::swap(search.from, search.to);
    EXPECT_TRUE(HistoryRows::Read(site_.Connection(), HistoryQuery::BuildHistoryQuery(search, {}))
                    .isEmpty());

    // A quote in a typed name is compared as it is.
    search.byDates = false;
    // The reversed dates are still in the search, hence byDates being switched off just before;
    // otherwise they would hide the row looked for here. Choice 2 compares the name through a
    // bound value, so the apostrophe does not end an SQL literal.
    search.useFilter = true;
    search.filter.categoryValid = true;
    search.filter.categoryChoice = 2;
    search.filter.categoryText = "C'D";
    rows = HistoryRows::Read(site_.Connection(), HistoryQuery::BuildHistoryQuery(search, {}));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][3], "C'D");
}

TEST_F(HistoryRowsTest, TheRefusalDetailNarrowsCode105AndARefusedStatementThrows) {
    const QDateTime base(QDate(2026, 3, 1), QTime(8, 0));
    AddEvent(base, 1, "A", "1", 1, 5);
    // This UPDATE has no WHERE and touches each row present, so it must run while A is the only
    // event. B and C are added afterwards and stay without a refusal detail.
    ASSERT_TRUE(site_.Exec("UPDATE T_EVENEMENTS_EVEN SET EVEN_TYP_AUTRE = 'LIST', "
                           "EVEN_NUM_AUTRE = 12"));
    AddEvent(base, 1, "B", "2", 1, 5);
    AddEvent(base, 1, "C", "3", 1, 4);
    HistorySearch search;
    search.sectorMask = -1;
    search.useFilter = true;
    search.filter.eventValid = true;
    // Code 105 matches A and B, stored with number 1 and action 5, but not C with action 4. Adding
    // detail 12 then leaves A alone.
    search.filter.eventCode = 105;
    EXPECT_EQ(
        HistoryRows::Read(site_.Connection(), HistoryQuery::BuildHistoryQuery(search, {})).size(),
        2);
    search.filter.refusalValid = true;
    search.filter.refusalDetail = 12;
    const QList<QStringList> rows =
        HistoryRows::Read(site_.Connection(), HistoryQuery::BuildHistoryQuery(search, {}));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][3], "A");

    HistoryQuery::Statement broken = HistoryQuery::BuildHistoryQuery(search, {});
    // Index 2 is the first column line, after "select" and the limit. The comma is kept so that
    // the unknown column is the one thing wrong. The failure must come out as an exception, since
    // an empty list already means that no event matched.
    broken.lines[2] = "NO_SUCH_COLUMN,";
    EXPECT_THROW(HistoryRows::Read(site_.Connection(), broken), TessalineError);
}

// The two events lie about a month on either side of the limit, so the time the test takes to run
// cannot change the outcome. Both the affected count and the surviving name are checked, to show
// that the right row went.
TEST_F(HistoryRowsTest, PurgeRemovesEventsStrictlyOlderThanThreeMonths) {
    const QDateTime now = QDateTime::currentDateTime();
    AddEvent(now.addMonths(-4), 1, "old");
    AddEvent(now.addMonths(-2), 1, "recent");
    QSqlQuery query(site_.Connection());
    ASSERT_TRUE(query.prepare(HistoryQuery::PurgeStatement()));
    query.addBindValue(HistoryQuery::PurgeMonths);
    ASSERT_TRUE(query.exec());
    EXPECT_EQ(query.numRowsAffected(), 1);
    EXPECT_EQ(site_.Scalar("SELECT EVEN_NOM_UTIL FROM T_EVENEMENTS_EVEN").toString(), "recent");
}

// Shared by the export, store and report tests. The semicolon, the quotes and the accent exercise
// quoting and encoding, and the empty cells are spread so that a dropped or shifted column shows
// up.
const QList<QStringList> kRows{
    {"01/03/2026 08:00:00", "01/03/2026 07:59:58", "Acces refuse", "Durand; Léa", "Porte", "",
     "1234", "Hall", "3.42"},
    {"01/03/2026 08:01:00", "", "Alarme", "", "", "Entree \"A\"", "", "Hall", "3.43"}};

TEST(HistoryExportsTest, TextIsUnicodeWithItsHeaderAndQuotedFields) {
    QTemporaryDir dir;
    const QString path = dir.filePath("h.txt");
    HistoryExports::WriteText(path, HistoryRows::Headers, kRows);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // FF FE is the byte order mark of little-endian UTF-16. It is cut off before decoding, so it
    // cannot end up in the first header.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    QStringDecoder decoder(QStringConverter::Utf16LE);
    const QString text = decoder.decode(bytes.mid(2));
    const QStringList lines = text.split("\r\n");
    // Header and two rows make three lines; the fourth is the empty string after the final line
    // break.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], HistoryRows::Headers.join(';'));
    EXPECT_EQ(lines[1], QString::fromUtf8("01/03/2026 08:00:00;01/03/2026 07:59:58;Acces refuse;"
                                          "\"Durand; Léa\";Porte;;1234;Hall;3.42"));
    // A field holding a quote is enclosed in quotes and its own are doubled, so Entree "A" becomes
    // "Entree ""A""". Empty fields keep their semicolons and stay unquoted.
    EXPECT_EQ(lines[2], "01/03/2026 08:01:00;;Alarme;;;\"Entree \"\"A\"\"\";;Hall;3.43");
    EXPECT_THROW(HistoryExports::WriteText(dir.filePath("no/h.txt"), {}, kRows), TessalineError);
}

TEST(HistoryExportsTest, XmlLeavesEmptyCellsOut) {
    QTemporaryDir dir;
    const QString path = dir.filePath("h.xml");
    HistoryExports::WriteXml(path, kRows);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList read;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement)
            read << xml.name().toString();
    EXPECT_FALSE(xml.hasError());
    // Elements are named by column index, so leaving out an empty cell does not rename the ones
    // after it: the second record goes from Col0 to Col2, and a reader must go by name and not by
    // position.
    EXPECT_EQ(read,
              (QStringList{"xmllist", "xmlrecord", "Col0", "Col1", "Col2", "Col3", "Col4", "Col6",
                           "Col7", "Col8", "xmlrecord", "Col0", "Col2", "Col5", "Col7", "Col8"}));
    // The XML reader has consumed the file to its end, so it is rewound before the raw bytes are
    // searched for the UTF-8 name.
    file.seek(0);
    EXPECT_TRUE(file.readAll().contains(QString::fromUtf8("<Col3>Durand; Léa</Col3>").toUtf8()));
}

TEST(HistoryExportsTest, SpreadsheetIsAWorkbookAndFiltersComeFromTheStringResources) {
    QTemporaryDir dir;
    const QString path = dir.filePath("h.xlsx");
    HistoryExports::WriteSpreadsheet(path, "14/12/2026 18:30:05", HistoryRows::Headers, kRows);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(2) == "PK"); // a zip container
    EXPECT_THROW(HistoryExports::WriteSpreadsheet(dir.filePath("no/h.xlsx"), "x",
                                                  HistoryRows::Headers, kRows),
                 TessalineError);

    // The second argument selects the language of the text: 0 gives French and 1000 Spanish.
    EXPECT_EQ(HistoryExports::Filter(HistoryExports::Text, 0), "Document texte (*.txt)|*.TXT");
    EXPECT_EQ(HistoryExports::Filter(HistoryExports::Spreadsheet, 1000),
              QString::fromUtf8("Hoja de cálculo Excel (*.xlsx)|*.XLSX"));
    // The dialog form puts the patterns in parentheses, in both cases of the extension, where
    // Filter separates the label from its pattern with a bar.
    EXPECT_EQ(HistoryExports::DialogFilter(HistoryExports::Xml, 0), "Document XML (*.xml *.XML)");
    EXPECT_EQ(HistoryExports::DefaultExtension(HistoryExports::Spreadsheet), "xlsx");
    // Excel does not allow "/" or ":" in a sheet name, so the time stamp is written with dashes
    // instead.
    EXPECT_EQ(HistoryExports::SheetName(QDateTime(QDate(2026, 12, 14), QTime(18, 30, 5))),
              "14-12-2026 18-30-05");
}

// A spreadsheet that cannot hold a cell (more than 32767 characters, as a row past the sheet's
// last one) fails, and the file the operator chose to overwrite keeps what it held: no workbook
// cut short takes its place, and nothing else is left in the folder.
TEST(HistoryExportsTest, AFailedSpreadsheetLeavesTheChosenFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("h.xlsx");
    {
        // The inner block closes this file before the export starts, so its content is on disk and
        // no handle of the test is left on it.
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier export");
    }
    QList<QStringList> rows = kRows;
    // The oversized cell comes after two good rows, so the failure strikes once there is already
    // valid content to write.
    rows << QStringList{QString(40000, QLatin1Char('x'))};

    EXPECT_THROW(HistoryExports::WriteSpreadsheet(path, "x", HistoryRows::Headers, rows),
                 TessalineError);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "an earlier export");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"h.xlsx"}));

    // Written whole, it replaces the earlier file.
    HistoryExports::WriteSpreadsheet(path, "x", HistoryRows::Headers, kRows);
    // QFile does not open again while it is open, and the check has to read the new content from
    // the start.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(2) == "PK");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"h.xlsx"}));
}

// The compact store gives back each cell as it was appended: empty cells, accents, a row of
// fewer cells; nothing past a row's cells or past the last row.
TEST(HistoryRowStoreTest, GivesBackEveryCellOfEveryRow) {
    HistoryRowStore store;
    EXPECT_TRUE(store.IsEmpty());
    for (const QStringList& row : kRows)
        store.Append(row);
    // A row shorter than the others is kept at its own length: Row(2) gives two cells back,
    // without padding.
    store.Append(QStringList{"seul", ""});
    ASSERT_EQ(store.Size(), 3);
    EXPECT_EQ(store.Row(0), kRows[0]);
    EXPECT_EQ(store.Row(1), kRows[1]);
    EXPECT_EQ(store.Row(2), (QStringList{"seul", ""}));
    EXPECT_EQ(store.Cell(0, 3), QString::fromUtf8("Durand; Léa"));
    EXPECT_EQ(store.Cell(1, 1), "");
    EXPECT_EQ(store.Cell(1, 8), "3.43");
    EXPECT_EQ(store.Cell(2, 0), "seul");
    // Out-of-range positions answer with an empty text, the same as a stored empty cell.
    // ColumnCount and Size are what tell the two apart.
    EXPECT_EQ(store.Cell(2, 5), "");
    EXPECT_EQ(store.Cell(3, 0), "");
    EXPECT_EQ(store.ColumnCount(0), HistoryRows::ColumnCount);
    EXPECT_EQ(store.ColumnCount(2), 2);
    store.Clear();
    EXPECT_TRUE(store.IsEmpty());
}

TEST(HistoryTimeTextTest, TimeStampsAreWrittenDayMonthYearAndTheTime) {
    EXPECT_EQ(HistoryRows::TimeText(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9))),
              "05/03/2026 07:08:09");
    // The year is padded to four digits, so 999 is written 0999 and the text keeps its fixed
    // width.
    EXPECT_EQ(HistoryRows::TimeText(QDateTime(QDate(999, 12, 31), QTime(23, 59, 59))),
              "31/12/0999 23:59:59");
    // A missing time stamp gives an empty cell, which the exports and the store then treat like
    // any other.
    EXPECT_EQ(HistoryRows::TimeText(QDateTime()), "");
}

TEST(HistoryReportTest, LandscapeReportPrintsTheRowsInTheReportsColumnOrder) {
    const ReportDocument document = HistoryReport::Build("Siège", kRows);
    EXPECT_EQ(document.orientation, QPageLayout::Landscape);
    // The print time is passed in, so the time at the foot of the page can be compared with a
    // fixed text.
    const QDateTime printed(QDate(2026, 12, 14), QTime(9, 0));
    const QStringList texts = ReportLayout::Texts(ReportLayout::Lay(document, printed));
    QStringList expected{QString::fromUtf8("Site : Siège"), "Historique"};
    // The report has eight columns to the rows' nine: "Hall" is printed before "1234", the reverse
    // of the row, and the last cell, "3.42", is not printed. Empty cells still count as texts,
    // which keeps the expected list aligned with the columns.
    expected << HistoryReport::Captions
             << QStringList{"01/03/2026 08:00:00",
                            "01/03/2026 07:59:58",
                            "Acces refuse",
                            QString::fromUtf8("Durand; Léa"),
                            "Porte",
                            "",
                            "Hall",
                            "1234"}
             << QStringList{"01/03/2026 08:01:00", "", "Alarme", "", "", "Entree \"A\"", "Hall", ""}
             << "14/12/2026 09:00:00"
             << "Page 1";
    EXPECT_EQ(texts, expected);
    // The column widths are set apart from the page size, so their sum is checked against the
    // printable width; a widened column could otherwise run past the margin.
    double width = 0;
    for (double w : HistoryReport::ColumnWidths)
        width += w;
    EXPECT_LE(width, document.ContentWidth());
    QTemporaryDir dir;
    EXPECT_TRUE(ReportPainter::WritePdf(document, dir.filePath("h.pdf"), printed));
}

} // namespace
} // namespace tess::test
