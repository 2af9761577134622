// The reader record of a real site: 64 records per controller walked in step with the rows,
// the default body, the packed keypad, and the read-back that updates or creates readers.
#include "common/records/TReaderRecord.h"
#include "common/records/TRecordError.h"
#include "common/records/TRecordFrame.h"
#include "tests/records/RecordSites.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

// The read-back test compares both sites over these columns only; a column missing from the list
// would go unchecked.
const char* const kReaderColumns =
    "NUM_LECT, ID_CENTRALE, NUMERO_BUS, VALIDE, LIBELLE, SOCIETE, CT_PORTE, AUTOR_PASG, ALARME,"
    " FORCE, BUZZER, TEMP_RELAIS, CDE_RELAIS, ACC_LIBRE, PRESENCE, POUS_ENTREE, DEGRADE, BADGE,"
    " LG_BADGE, SAS, ACCOMPAGNE, ZONE_APB, MODE_APB, CRISE, MODELE, CLAVIER, CLAVIER_BUS,"
    " CLAVIER_ADR, CLAVIER_NUM, REF";

class ReaderRecordTest : public ::testing::Test {
protected:
    // The sites are shared by the whole program, so rows left by other tests have to go first.
    void SetUp() override {
        RecordSites& sites = RecordSites::Instance();
        ASSERT_TRUE(sites.Ready()) << sites.Error().toStdString();
        ASSERT_TRUE(sites.Clear());
    }

    static QSqlDatabase& Source() { return RecordSites::Instance().Source(); }
    static QSqlDatabase& Target() { return RecordSites::Instance().Target(); }

    // Controller c owns the numbers from (c - 1) * 64 on, and each 16 of them share a bus: reader
    // 100 has place 36, so bus 36 / 16 + 1 = 3. Columns not named here keep the schema's defaults.
    static void AddReader(QSqlDatabase& db, int number, int controller) {
        ASSERT_TRUE(RecordSites::Exec(
            db,
            "INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE, REF) "
            "VALUES (?, ?, ?, ?, '2')",
            {number, controller, (number % 64) / 16 + 1,
             QStringLiteral("Lecteur %1").arg(number)}));
    }
    // Reader 69 of controller 2 with a value of its own in every column.
    static void AddExampleReader() {
        // The bus stays the one AddReader worked out: 69 % 64 = 5, so bus 1. The UPDATE then sets
        // the other columns to values that make swapped fields visible.
        AddReader(Source(), 69, 2);
        ASSERT_TRUE(RecordSites::Exec(
            Source(),
            "UPDATE LECTEURS SET VALIDE = 'E', LIBELLE = ?, SOCIETE = 6, CT_PORTE = 2,"
            " AUTOR_PASG = 45, ALARME = 200, FORCE = 'O', BUZZER = 'O', TEMP_RELAIS = 5,"
            " CDE_RELAIS = 'O', ACC_LIBRE = 12, PRESENCE = 'O', POUS_ENTREE = 'M', DEGRADE = 3,"
            " BADGE = ?, LG_BADGE = 16, SAS = 'O', ACCOMPAGNE = 9, ZONE_APB = 4, MODE_APB = 'S',"
            " CRISE = 2, MODELE = 1, CLAVIER = 1, CLAVIER_BUS = 2, CLAVIER_ADR = 3, CLAVIER_NUM = "
            "4,"
            " REF = '1' WHERE NUM_LECT = 69",
            {"Entree hall est", "1234567890123456"}));
    }
};

TEST_F(ReaderRecordTest, BodyFollowsTheLayout) {
    AddExampleReader();
    TReaderRecord record(Source(), 2);
    QByteArray frame;
    // The record walks its rows in step with the record numbers, so the frames are asked for in
    // order from 1. Only the sixth is kept: reader 69 has index 69 - 64 = 5.
    for (int n = 1; n <= 6; ++n)
        frame = record.Frame(n);
    // The head gives table 0A, index 5 and length 0x3C = 60. The validity letter comes first, then
    // the label: 15 characters and two NULs fill its slot of 17 bytes.
    QByteArray expected = QByteArray::fromHex("040A0005003C") + "E" + "Entree hall est";
    expected += QByteArray(2, '\0');
    // SOCIETE takes four bytes; then come CT_PORTE 2, AUTOR_PASG 45 (2D) and ALARME 200 (C8).
    // Flags travel as letters, 4F for O and 4D for M, while TEMP_RELAIS 5, ACC_LIBRE 12 (0C) and
    // DEGRADE 3 are plain bytes.
    expected += QByteArray::fromHex("00000006"
                                    "022DC8"
                                    "4F4F"
                                    "05"
                                    "4F"
                                    "0C"
                                    "4F4D"
                                    "03");
    // The 16 digits of the badge are sent as text with a NUL, not packed two to a byte.
    expected += QByteArray("1234567890123456") + QByteArray(1, '\0');
    // The keypad's four numbers share two bytes, one half byte each: CLAVIER 1 and CLAVIER_BUS 2
    // give 12, CLAVIER_ADR 3 and CLAVIER_NUM 4 give 34. REF is sent as the character 1, hence 31.
    expected += QByteArray::fromHex("10"
                                    "4F"
                                    "09"
                                    "04"
                                    "53"
                                    "02"
                                    "01"
                                    "12"
                                    "34"
                                    "31");
    EXPECT_EQ(frame.toHex(' '), expected.toHex(' '));
}

// Readers 0, 1 and 40 belong in records 1, 2 and 41. The gap between them checks that the row of
// reader 40 waits for its own record instead of filling record 3.
TEST_F(ReaderRecordTest, RowsGoToTheirRecordNumbersAndTheOthersGetTheDefaultBody) {
    AddReader(Source(), 0, 1);
    AddReader(Source(), 1, 1);
    AddReader(Source(), 40, 1);
    TReaderRecord record(Source(), 1);
    // The default body is not all zeros: for example AUTOR_PASG is 30 (1E), ALARME 60 (3C),
    // TEMP_RELAIS 10 (0A), LG_BADGE 8 and MODE_APB D (44). Its first byte is 0, which the
    // read-back takes as no reader.
    const QByteArray defaults = QByteArray::fromHex("00"
                                                    "0000000000000000000000000000000000"
                                                    "00000000"
                                                    "011E3C"
                                                    "4E4E"
                                                    "0A"
                                                    "4E"
                                                    "00"
                                                    "4F"
                                                    "4E"
                                                    "02"
                                                    "0000000000000000000000000000000000"
                                                    "08"
                                                    "4E"
                                                    "00"
                                                    "00"
                                                    "44"
                                                    "00"
                                                    "00"
                                                    "00"
                                                    "00"
                                                    "00");
    ASSERT_EQ(defaults.size(), 60);
    for (int n = 1; n <= TReaderRecord::Count; ++n) {
        const QByteArray body = record.Build(n).Bytes();
        const bool hasRow = n == 1 || n == 2 || n == 41;
        // This checks both ways: a record without row must equal the default body, and one with a
        // row must differ from it.
        EXPECT_EQ(body == defaults, !hasRow) << n;
        if (hasRow)
            EXPECT_EQ(body.mid(1, 12),
                      QStringLiteral("Lecteur %1").arg(n - 1).toLatin1().leftJustified(12, '\0'));
    }
}

// Reader 69 exists on the target with other values and must be updated, while 64 and 100 are
// missing there and must be created.
TEST_F(ReaderRecordTest, ReadBackUpdatesKnownReadersAndCreatesTheOthers) {
    AddExampleReader();
    AddReader(Source(), 64, 2);
    AddReader(Source(), 100, 2);
    AddReader(Target(), 69, 2); // updated
    TReaderRecord source(Source(), 2);
    TReaderRecord target(Target(), 2);
    int stored = 0;
    // Frame counts records from 1 and Store takes the index from 0, hence n - 1. The source's own
    // frames serve as the answers.
    for (int n = 1; n <= TReaderRecord::Count; ++n)
        stored += target.Store(n - 1, source.Frame(n)) ? 1 : 0;
    // Records with 0 in their first byte store nothing.
    EXPECT_EQ(stored, 3);
    // The fixed order by reader number lets the two sites be compared line by line, whatever order
    // the rows were written in.
    const QString sql = QStringLiteral("SELECT %1 FROM LECTEURS ORDER BY NUM_LECT")
                            .arg(QLatin1String(kReaderColumns));
    // NULL is read as empty here because AddReader leaves texts such as BADGE unset, and a slot
    // cannot tell NULL from an empty text.
    EXPECT_EQ(RecordSites::Rows(Target(), sql, {}, true),
              RecordSites::Rows(Source(), sql, {}, true));
    // The created readers got their supervision rows from the schema's trigger.
    EXPECT_EQ(RecordSites::Scalar(Target(), "SELECT COUNT(*) FROM T_LECTEURS_SUP").toInt(), 3);
}

// Index 37 of controller 3 becomes reader 2 * 64 + 37 = 165, on bus 37 / 16 + 1 = 3. Neither
// number is in the body; both come from the index and the controller.
TEST_F(ReaderRecordTest, AReceivedReaderTakesItsBusFromItsIndexAndTheSchemaDefaults) {
    TRecordBody body = TReaderRecord::DefaultBody();
    // Without this letter the first byte stays 0 and Store would write no reader at all.
    body.PutByte(0, 'O');
    body.PutText(1, 17, QStringLiteral("Quai"));
    // The mask takes bytes 18 to 21, right after the label slot, and FFFFFFFF must come back as
    // -1, not as a large positive number.
    body.PutSectorMask(18, qlonglong(-1));
    body.PutByte(59, '2');
    TReaderRecord target(Target(), 3);
    ASSERT_TRUE(target.Store(37, TRecordFrame::Build(TTableCode::tcReaders, 37, body)));
    EXPECT_EQ(RecordSites::Rows(Target(),
                                "SELECT NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE,"
                                " SOCIETE, LG_BADGE, ZONE_APB, CLAVIER_BUS FROM LECTEURS"),
              QStringList{"165|3|3|Quai|-1|8|0|0"});
}

TEST_F(ReaderRecordTest, EmptyLettersShortAnswersAndStrayIndexesAreErrors) {
    AddReader(Source(), 0, 1);
    // MODE_APB is sent as a letter, and a letter has no empty form on the wire, so a NULL must
    // stop the build.
    ASSERT_TRUE(RecordSites::Exec(Source(), "UPDATE LECTEURS SET MODE_APB = NULL"));
    TReaderRecord record(Source(), 1);
    try {
        record.Build(1);
        ADD_FAILURE() << "built with an empty letter";
    } catch (const TRecordError& e) {
        EXPECT_EQ(e.InfoText(), QStringLiteral("BD erreur modules lecteurs prox"));
    }
    TReaderRecord target(Target(), 1);
    const QByteArray frame =
        TRecordFrame::Build(TTableCode::tcReaders, 0, TReaderRecord::DefaultBody());
    // Forty bytes are fewer than the 66 of head and body. The first body byte is still 0 here, so
    // the length has to be checked before a record counts as empty.
    EXPECT_THROW(target.Store(0, frame.left(40)), TRecordError);
    QByteArray valid = frame;
    // Byte 6 is the first one after the head. Once it is not 0 the record is one to store, which
    // leaves the index as the only ground for refusal.
    valid[6] = 'O';
    // The valid indexes run from 0 to 63, so 64 and -1 are the nearest ones outside.
    EXPECT_THROW(target.Store(64, valid), TRecordError);
    EXPECT_THROW(target.Store(-1, valid), TRecordError);
    // None of the refused answers may have left a row behind.
    EXPECT_EQ(RecordSites::Scalar(Target(), "SELECT COUNT(*) FROM LECTEURS").toInt(), 0);
}

} // namespace
} // namespace tess::test
