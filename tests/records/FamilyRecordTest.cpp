// The family record of a real site: families count from 0 and their number is the record
// index; a read writes each family at once, with its lift group or none.
#include "common/records/TFamilyRecord.h"
#include "common/records/TRecordError.h"
#include "tests/records/ParameterTableSites.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

// The sixteen columns come in the order of the placeholders in kInsertFamily, so a fixture row and
// an expected "a|b|c" string can be compared cell by cell. Sorting by FAM_ID makes the list
// comparison independent of the order of storage.
const char* const kFamilyRows =
    "SELECT FAM_ID, FAM_LIBELLE, FAM_VALIDE, FAM_SOCIETE, FAM_ASCENSEURS, GRA_ID,"
    " FAM_ASCENSEURS_CRISE, GRA_ID_CRISE, FAM_LECTEURS, GRL_PRINCIPAL, GRL_ADDITIONNEL,"
    " FAM_LECTEURS_CRISE, GRL_PRINCIPAL_CRISE, GRL_ADDITIONNEL_CRISE, FAM_REST_HORAIRE,"
    " FAM_REST_HORAIRE_CRISE FROM T_FAMILLES_FAM ORDER BY FAM_ID";

// Values bind by position: a list given to AddFamily needs sixteen entries in this column order,
// with a null QVariant where the column must be NULL.
const char* const kInsertFamily =
    "INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE, FAM_VALIDE, FAM_SOCIETE, FAM_ASCENSEURS,"
    " GRA_ID, FAM_ASCENSEURS_CRISE, GRA_ID_CRISE, FAM_LECTEURS, GRL_PRINCIPAL, GRL_ADDITIONNEL,"
    " FAM_LECTEURS_CRISE, GRL_PRINCIPAL_CRISE, GRL_ADDITIONNEL_CRISE, FAM_REST_HORAIRE,"
    " FAM_REST_HORAIRE_CRISE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

class FamilyRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both the count of rows sent and the count of rows stored are checked against exactly the
        // four families added below, so nothing may remain from an earlier test.
        ASSERT_TRUE(ParameterTableSites::Clear());
        // Family 0 of every site; 7 with a lift group and readers by group; 8 with a lift
        // choice a family cannot send (every lift); 99 the last one.
        AddFamily({0, "Defaut", "O", -1, 0, QVariant(), 0, QVariant(), 1, QVariant(), QVariant(), 1,
                   QVariant(), QVariant(), 0, 0});
        // The label has sixteen characters, which with one closing zero fills the 17 bytes the
        // body keeps for it.
        AddFamily({7, "Seize caracteres", "E", 6, 2, 12, 2, 3, 2, 4, 5, 3, 6, 0, 8, 9});
        AddFamily({8, "Tous ascenseurs", "O", 1, 1, 4, 0, QVariant(), 0, QVariant(), QVariant(), 0,
                   QVariant(), QVariant(), 0, 0});
        AddFamily({99, "Derniere", "N", 0, 0, QVariant(), 0, QVariant(), 0, QVariant(), QVariant(),
                   0, QVariant(), QVariant(), 255, 1});
    }
    static QSqlDatabase& Source() { return ParameterTableSites::Source(); }
    static QSqlDatabase& Target() { return ParameterTableSites::Target(); }
    static void AddFamily(const QVariantList& values) {
        ASSERT_TRUE(RecordSites::Exec(Source(), kInsertFamily, values));
    }
};

// Goes through every index, so families with a row and families without one are both covered. The
// six header bytes are 04, the table code 0E, the index over two bytes and the body length 0x0024,
// which is 36; together they make 42 bytes.
TEST_F(FamilyRecordTest, HundredRecordsIndexedByFamilyNumber) {
    TFamilyRecord record(Source());
    // A family without a row is not all zeros: byte 23 still holds "N". The sizes add up to the
    // body length, 23 + 1 + 12 = 36.
    const QByteArray defaults = QByteArray(23, '\0') + "N" + QByteArray(12, '\0');
    int fromRows = 0;
    for (int f = 0; f < TFamilyRecord::Count; ++f) {
        const QByteArray frame = record.Frame(f);
        ASSERT_EQ(frame.size(), 42);
        EXPECT_EQ(frame.left(6).toHex(),
                  (QByteArray::fromHex("040e00") + char(f) + QByteArray::fromHex("0024")).toHex());
        // The first body byte is the validity letter, and zero there marks a family that has no
        // row.
        if (frame.at(6) != '\0')
            ++fromRows;
        else
            EXPECT_EQ(frame.mid(6), defaults) << f;
    }
    EXPECT_EQ(fromRows, 4);
    // After the letter and the 17 label bytes come the sector mask (6) in bytes 18 to 21, then "N"
    // at 23. Lift group 12 (0c) is at 26 and crisis lift group 3 at 27; the reader and schedule
    // values fill 28 to 35.
    EXPECT_EQ(record.Frame(7).mid(6).toHex(' '),
              (QByteArray("E") + "Seize caracteres" + QByteArray(1, '\0') +
               QByteArray::fromHex("00000006"
                                   "00"
                                   "4e"
                                   "0000"
                                   "0c"
                                   "03"
                                   "02"
                                   "04"
                                   "05"
                                   "03"
                                   "06"
                                   "00"
                                   "08"
                                   "09"))
                  .toHex(' '));
    // Every lift is no choice of a family: it goes as 0.
    EXPECT_EQ(record.Build(8).Byte(TFamilyRecord::LiftOffset), 0);
    // The value -1 in FAM_SOCIETE travels as four FF bytes.
    EXPECT_EQ(record.Build(0).Bytes().mid(18, 4).toHex(), QByteArray("ffffffff"));
}

TEST_F(FamilyRecordTest, ReadBackWritesEachFamilyAtOnce) {
    // Family 7 exists beforehand with another label and lift group, so its Store has to replace a
    // row, while 0, 8 and 99 have to be inserted.
    ASSERT_TRUE(RecordSites::Exec(Target(),
                                  "INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE,"
                                  " FAM_ASCENSEURS, GRA_ID) VALUES (7, 'Ancienne', 2, 1)"));
    TFamilyRecord source(Source());
    TFamilyRecord target(Target());
    int stored = 0;
    for (int f = 0; f < TFamilyRecord::Count; ++f) {
        // Store returns false for a body whose validity byte is zero, so the 96 default frames add
        // nothing to the count.
        stored += target.Store(f, source.Frame(f)) ? 1 : 0;
        if (f == 7) // written before the next record is asked for
            EXPECT_EQ(RecordSites::Scalar(Target(), "SELECT FAM_LIBELLE FROM T_FAMILLES_FAM"
                                                    " WHERE FAM_ID = 7")
                          .toString(),
                      "Seize caracteres");
    }
    EXPECT_EQ(stored, 4);
    // No row may wait in memory for a later call once the last record has been stored.
    EXPECT_EQ(target.PendingRows(), 0);
    // NULL reader groups read back as 0, and the family of every lift as one without lift.
    const QStringList expected{"0|Defaut|O|-1|0|NULL|0|NULL|1|0|0|1|0|0|0|0",
                               "7|Seize caracteres|E|6|2|12|2|3|2|4|5|3|6|0|8|9",
                               "8|Tous ascenseurs|O|1|0|NULL|0|NULL|0|0|0|0|0|0|0|0",
                               "99|Derniere|N|0|0|NULL|0|NULL|0|0|0|0|0|0|255|1"};
    EXPECT_EQ(RecordSites::Rows(Target(), kFamilyRows), expected);
}

// An empty label is replaced by "Famille" and the number. A zero validity byte means no family,
// even when other body bytes are filled.
TEST_F(FamilyRecordTest, EmptyLabelAndZeroValidity) {
    TFamilyRecord target(Target());
    QByteArray body = QByteArray(23, '\0') + "N" + QByteArray(12, '\0');
    body[0] = 'O';
    ASSERT_TRUE(target.Store(5, ParameterTableSites::Answer(0x0E, 5, body)));
    body[0] = '\0';
    // A label character is set so that the refusal can only come from the validity byte.
    body[1] = 'X';
    EXPECT_FALSE(target.Store(6, ParameterTableSites::Answer(0x0E, 6, body)));
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT FAM_ID, FAM_LIBELLE, FAM_ASCENSEURS, GRA_ID"
                                          " FROM T_FAMILLES_FAM"),
              QStringList{"5|Famille 5|0|NULL"});
    // Numbers run from 0 to 99, so 100 is an error and not a quiet false.
    EXPECT_THROW(target.Store(100, ParameterTableSites::Answer(0x0E, 100, body)), TRecordError);
}

} // namespace
} // namespace tess::test
