// The sector and anti-passback zone records of a real site: every number goes out, from its row
// or as the default body; a read keeps the rows until the last record and then writes them in
// one go, with a default label for an empty one and nothing for a record without validity.
#include "common/records/TApbZoneRecord.h"
#include "common/records/TRecordError.h"
#include "common/records/TSectorRecord.h"
#include "tests/records/ParameterTableSites.h"
#include "tests/support/QStringPrinter.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tess::test {
namespace {

using Factory = std::function<std::unique_ptr<TNumberedTableRecord>(QSqlDatabase)>;

// One parameterised insert; the values bind in order to its question marks, so both lists must
// keep the same length and order.
struct Statement {
    const char* sql;
    QVariantList values;
};

// All that differs between the two tables, so one set of tests serves both. The expected bytes and
// rows are written out by hand instead of being computed by the record classes, which would only
// compare those classes with themselves.
struct TableCase {
    const char* name;
    Factory factory;
    std::vector<Statement> source; // the rows the builder reads
    Statement targetRow;           // a row of the empty site the read-back updates
    const char* rows;              // compared between the sites
    // Must also be the number of targetRow: the zero-validity test sends a record under this
    // number and expects the row already there to survive.
    int example;                   // a number of `source`
    QByteArray exampleBody;
    QByteArray defaultBody;
    // The six bytes are 04, the table code, a two-byte index and a two-byte body length.
    // 040f001f0034 is table 0F, index 31 (number 32) and 52 body bytes.
    const char* lastHead; // head of the last record (hex)
    int emptyLabelNumber; // a number read back with an empty label and no row
    const char* emptyLabelRow;
};

// Pads to the 17 bytes of a label field. A 16-character label such as "Seize caracteres" still
// leaves one zero byte at its end.
QByteArray Label(const char* text) {
    return QByteArray(text).leftJustified(17, '\0');
}

// Closes every sector body, with or without a row: 1 validity byte, 17 label bytes, 2 zero bytes
// and these 32 make 52. It must stay above kCases, which reads it during static initialisation in
// order of definition.
const QByteArray kConditions(32, 'I');

// A zone body has 30 bytes: validity at 0, label at 1 to 17, then the remaining columns in table
// order, big-endian. For "Parking", ffffffff is -1, 44 is D, 012c is 300, 53 4f 4f are S, O, O and
// 03e8 is 1000.
const TableCase kCases[] = {
    {"Sectors",
     [](QSqlDatabase db) { return std::make_unique<TSectorRecord>(db); },
     {{"INSERT INTO SECTEURS (ID, LIBELLE, VALIDE) VALUES (?, ?, ?)", {1, "Accueil", "O"}},
      {"INSERT INTO SECTEURS (ID, LIBELLE, VALIDE) VALUES (?, ?, ?)", {3, "Seize caracteres", "E"}},
      {"INSERT INTO SECTEURS (ID, LIBELLE, VALIDE) VALUES (?, ?, ?)", {32, "Dernier", "N"}}},
     {"INSERT INTO SECTEURS (ID, LIBELLE, VALIDE) VALUES (?, ?, ?)", {3, "Ancien", "O"}},
     "SELECT ID, LIBELLE, VALIDE FROM SECTEURS ORDER BY ID",
     3,
     "E" + QByteArray("Seize caracteres") + QByteArray(3, '\0') + kConditions,
     QByteArray(20, '\0') + kConditions,
     "040f001f0034",
     7,
     "7|Secteur 7|O"},
    {"ApbZones",
     [](QSqlDatabase db) { return std::make_unique<TApbZoneRecord>(db); },
     {{"INSERT INTO T_ANTIPASSBACK_APB VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       {2, "Parking", "O", -1, "D", 300, "S", "O", "O", 1000}},
      {"INSERT INTO T_ANTIPASSBACK_APB VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       {16, "Z16", "N", 5, "S", 0, "B", "N", "N", 0}}},
     {"INSERT INTO T_ANTIPASSBACK_APB (APB_ID, APB_LIBELLE) VALUES (?, ?)", {2, "Ancienne"}},
     "SELECT APB_ID, APB_LIBELLE, APB_VALIDE, APB_SOCIETE, APB_COMPORTEMENT, APB_TEMPO,"
     " APB_ENREGISTREMENT, APB_CRISE, APB_COMPTAGE, APB_SEUIL FROM T_ANTIPASSBACK_APB"
     " ORDER BY APB_ID",
     2,
     "O" + Label("Parking") + QByteArray::fromHex("ffffffff44012c534f4f03e8"),
     QByteArray(22, '\0') + QByteArray::fromHex("530000424e4e0000"),
     "040b000f001e",
     4,
     "4|Zone 4|O|0|S|0|B|O|N|0"},
};

class SectorZoneRecordsTest : public ::testing::TestWithParam<TableCase> {
protected:
    // Only the source site gets rows here; a test that needs one in the target inserts it itself.
    // A failed assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(ParameterTableSites::Clear()) << RecordSites::Instance().Error().toStdString();
        for (const Statement& statement : GetParam().source)
            ASSERT_TRUE(RecordSites::Exec(Source(), statement.sql, statement.values));
    }
    static QSqlDatabase& Source() { return ParameterTableSites::Source(); }
    static QSqlDatabase& Target() { return ParameterTableSites::Target(); }
    QStringList Rows(QSqlDatabase& db) const { return RecordSites::Rows(db, GetParam().rows); }
};

TEST_P(SectorZoneRecordsTest, EveryNumberGoesOutFromItsRowOrAsTheDefaultBody) {
    const TableCase& c = GetParam();
    auto record = c.factory(Source());
    // The loop below measures every frame against the default body, so both bodies must have one
    // length first.
    ASSERT_EQ(c.exampleBody.size(), c.defaultBody.size());
    int fromRows = 0;
    for (int n = 1; n <= record->RecordCount(); ++n) {
        const QByteArray frame = record->Frame(n);
        ASSERT_EQ(frame.size(), 6 + c.defaultBody.size());
        // Numbers start at 1 and indexes at 0. The low index byte is enough, as the tables end at
        // 32 and 16.
        EXPECT_EQ(static_cast<unsigned char>(frame.at(3)), n - 1);
        const QByteArray body = frame.mid(6);
        if (n == c.example)
            EXPECT_EQ(body.toHex(' '), c.exampleBody.toHex(' '));
        // A row always gives a letter here, even N for an invalid sector, so a zero byte marks a
        // number without a row.
        if (body.at(0) != '\0')
            ++fromRows;
        else
            EXPECT_EQ(body.toHex(' '), c.defaultBody.toHex(' ')) << n;
        if (n == record->RecordCount())
            EXPECT_EQ(frame.left(6).toHex(), QByteArray(c.lastHead));
    }
    EXPECT_EQ(fromRows, static_cast<int>(c.source.size()));
}

TEST_P(SectorZoneRecordsTest, ReadBackWritesTheRowsOnlyAfterTheLastRecord) {
    const TableCase& c = GetParam();
    // This number is also among the source rows, so the read must replace its old values as well
    // as insert the missing rows.
    ASSERT_TRUE(RecordSites::Exec(Target(), c.targetRow.sql, c.targetRow.values));
    const QStringList before = Rows(Target());
    auto source = c.factory(Source());
    auto target = c.factory(Target());
    int stored = 0;
    // Store returns true only for a record it keeps; the default bodies start with zero validity
    // and are not counted.
    for (int n = 1; n <= source->RecordCount(); ++n)
        stored += target->Store(n, source->Frame(n)) ? 1 : 0;
    EXPECT_EQ(stored, static_cast<int>(c.source.size()));
    // Every record has been stored by now, yet the table must not change before Finish.
    EXPECT_EQ(Rows(Target()), before);
    target->Finish();
    EXPECT_EQ(Rows(Target()), Rows(Source()));
    // The same read once more changes nothing.
    for (int n = 1; n <= source->RecordCount(); ++n)
        target->Store(n, source->Frame(n));
    target->Finish();
    EXPECT_EQ(Rows(Target()), Rows(Source()));
}

TEST_P(SectorZoneRecordsTest, StoppedReadLeavesTheTableAsItWas) {
    const TableCase& c = GetParam();
    ASSERT_TRUE(RecordSites::Exec(Target(), c.targetRow.sql, c.targetRow.values));
    const QStringList before = Rows(Target());
    auto source = c.factory(Source());
    auto target = c.factory(Target());
    // Half the table still covers real rows: sectors 1 and 3 within the first 16, zone 2 within
    // the first 8.
    for (int n = 1; n <= source->RecordCount() / 2; ++n)
        target->Store(n, source->Frame(n));
    // Without a pending row the unchanged table below would prove nothing.
    EXPECT_GT(target->PendingRows(), 0);
    // Close drops the pending rows, so the Finish after it has nothing left to write.
    target->Close();
    target->Finish();
    EXPECT_EQ(Rows(Target()), before);
}

TEST_P(SectorZoneRecordsTest, EmptyLabelGetsTheDefaultLabelAndZeroValidityStoresNothing) {
    const TableCase& c = GetParam();
    auto target = c.factory(Target());
    QByteArray body = c.defaultBody;
    body[0] = 'O';
    // The number 4 picks out the zones case. Offset 26 holds the crisis letter only there; in a
    // sector body it falls among the conditions. The default is N, so the O in the expected row
    // shows that the letter was read from the body.
    if (c.emptyLabelNumber == 4)
        body[26] = 'O'; // the zone's crisis letter
    ASSERT_TRUE(target->Store(c.emptyLabelNumber,
                              ParameterTableSites::Answer(static_cast<int>(target->TableCode()),
                                                          c.emptyLabelNumber - 1, body)));
    // A record without validity byte leaves even an existing row alone.
    ASSERT_TRUE(RecordSites::Exec(Target(), c.targetRow.sql, c.targetRow.values));
    // Taken while the empty-label record is still pending, so it holds only the inserted row.
    const QStringList withRow = Rows(Target());
    QByteArray garbage = body;
    // Only the validity byte differs from the record accepted above, so it alone causes the
    // refusal.
    garbage[0] = '\0';
    EXPECT_FALSE(
        target->Store(c.example, ParameterTableSites::Answer(static_cast<int>(target->TableCode()),
                                                             c.example - 1, garbage)));
    target->Finish();
    QStringList expected = withRow;
    expected << QString::fromLatin1(c.emptyLabelRow);
    // Both lists are sorted as text, so the place where the new row was appended does not matter.
    expected.sort();
    QStringList rows = Rows(Target());
    rows.sort();
    EXPECT_EQ(rows, expected);
}

TEST_P(SectorZoneRecordsTest, ShortAnswerOrNumberOutsideTheTableIsAnError) {
    auto target = GetParam().factory(Target());
    // The head announces 30 body bytes (001e) but only one follows.
    EXPECT_THROW(target->Store(1, QByteArray::fromHex("050b0000001e4f")), TRecordError);
    // The body has its full length here, so a short answer cannot be the cause of the error.
    EXPECT_THROW(target->Store(target->RecordCount() + 1,
                               ParameterTableSites::Answer(0, 0, GetParam().exampleBody)),
                 TRecordError);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Tables, SectorZoneRecordsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A zone whose crisis letter is no ASCII letter is refused when the rows are written; the other
// zones are written all the same and the refusal is reported with the zones' message.
TEST(ApbZoneRecordTest, RefusedRowIsReportedAfterTheOthersAreWritten) {
    ASSERT_TRUE(ParameterTableSites::Clear());
    TApbZoneRecord target(ParameterTableSites::Target());
    // Company 1, behaviour S, delay 000a (10), recording B, crisis and counting N, threshold 0.
    QByteArray good = "O" + Label("Bonne") + QByteArray::fromHex("0000000153000a424e4e0000");
    QByteArray bad = good;
    bad[26] = '\xE9'; // no ASCII letter
    ASSERT_TRUE(target.Store(1, ParameterTableSites::Answer(0x0B, 0, good)));
    // Store accepts the bad letter, because the refusal only comes when Finish writes the row.
    ASSERT_TRUE(target.Store(2, ParameterTableSites::Answer(0x0B, 1, bad)));
    try {
        target.Finish();
        FAIL() << "a refused zone must be reported";
    } catch (const TRecordError& e) {
        EXPECT_EQ(e.InfoIndex(), TApbZoneRecord::InfoIndex);
    }
    // The exception from Finish must not undo the good zone, whose delay of 10 comes from bytes
    // 000a.
    EXPECT_EQ(RecordSites::Rows(ParameterTableSites::Target(),
                                "SELECT APB_ID, APB_LIBELLE, APB_TEMPO FROM T_ANTIPASSBACK_APB"),
              QStringList{"1|Bonne|10"});
}

} // namespace
} // namespace tess::test
