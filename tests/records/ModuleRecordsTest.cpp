// The module record and the module-output records of a real site: letters in their blocks,
// rows outside the buses skipped, read-backs that create the missing equipment, the 512 output
// records with their default bodies.
#include "common/records/TModuleOutputRecord.h"
#include "common/records/TModuleRecord.h"
#include "common/records/TRecordError.h"
#include "common/records/TRecordFrame.h"
#include "tests/records/RecordSites.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

// Each test starts with both sites empty. The helpers take the connection as an argument, so the
// same equipment can be put into the source, the target or both.
class ModuleRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordSites& sites = RecordSites::Instance();
        ASSERT_TRUE(sites.Ready()) << sites.Error().toStdString();
        ASSERT_TRUE(sites.Clear());
    }

    static QSqlDatabase& Source() { return RecordSites::Instance().Source(); }
    static QSqlDatabase& Target() { return RecordSites::Instance().Target(); }

    // The bus is stored as given and is not derived from the number, which lets a test add a
    // reader with a bus that does not exist.
    static void AddReader(QSqlDatabase& db, int number, int controller, int bus, const char* ref) {
        ASSERT_TRUE(RecordSites::Exec(
            db,
            "INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE, REF) "
            "VALUES (?, ?, ?, ?, ?)",
            {number, controller, bus, QStringLiteral("Porte %1").arg(number), ref}));
    }
    // Adds a module and, if asked, its output rows. Module numbers count 64 for each controller
    // and 16 for each bus: controller 2, bus 2, address 0 is 64 + 16 + 0 = 80. Pass false for
    // places outside the buses, because the formula would then give another module's number: bus
    // 5, address 0 of controller 1 comes to 64, the first module of controller 2.
    static void AddModule(QSqlDatabase& db, int controller, int bus, int address, const char* ref,
                          bool withOutputs = true) {
        ASSERT_TRUE(RecordSites::Exec(
            db, "INSERT INTO T_VXM (ID_CENTRALE, VXM_BUS, VXM_ADR, VXM_REF) VALUES (?, ?, ?, ?)",
            {controller, bus, address, ref}));
        if (withOutputs)
            ASSERT_TRUE(RecordSites::CreateVxmOutputs(
                db, (controller - 1) * 64 + (bus - 1) * 16 + address, ref[0]));
    }
    // Passed to a module record so that a module it creates during a read-back gets its output
    // rows too. It writes to the target site, so it only suits records opened on Target().
    static TModuleRecord::VxmOutputsCreator TargetCreator() {
        return [](int module, char letter) {
            return RecordSites::CreateVxmOutputs(Target(), module, letter);
        };
    }
};

// The body has four blocks of 36 bytes, one for each bus. Within a block, module letters start at
// byte 8, one for each address, and reader letters start at byte 24, one for each pair of readers.
TEST_F(ModuleRecordsTest, ModuleRecordPutsEachLetterInItsBlock) {
    // A controller without modules: 144 bytes "N".
    TModuleRecord empty(Source(), 1);
    EXPECT_EQ(empty.Frame(), QByteArray::fromHex("040900000090") + QByteArray(144, 'N'));

    AddModule(Source(), 1, 2, 5, "3");
    AddReader(Source(), 18, 1, 2, "2");
    AddReader(Source(), 19, 1, 2, "2");
    AddReader(Source(), 62, 1, 4, "1"); // bus 4, slot 7
    AddModule(Source(), 2, 1, 0, "4");  // another controller's module stays out
    TModuleRecord record(Source(), 1);
    const QByteArray body = record.Build().Bytes();
    QByteArray expected(144, 'N');
    // Bus 2 starts at 36, so address 5 is byte 49. Readers 18 and 19 are the second pair of that
    // bus, slot 1, and share byte 61. Reader 62 is 14 places after 48, the first reader of bus 4,
    // so its slot is 7 and its byte 139.
    expected[36 + 8 + 5] = '3';
    expected[36 + 24 + 1] = '2';
    expected[3 * 36 + 24 + 7] = '1';
    EXPECT_EQ(body, expected);
    EXPECT_TRUE(record.Report().IsEmpty());
}

// Five rows have a bus outside 1 to 4 or an address above 15, and each must give one note. The
// sixth sits on the last address of bus 1 and must still reach its byte, so one bad row does not
// stop the others.
TEST_F(ModuleRecordsTest, RowsOutsideTheBusesAreSkippedAndReported) {
    AddModule(Source(), 1, 5, 0, "3", false);
    AddModule(Source(), 1, 1, 16, "3", false);
    AddModule(Source(), 1, 0, 3, "3", false);
    AddReader(Source(), 6, 1, 0, "2");
    AddReader(Source(), 8, 1, 7, "2");
    AddModule(Source(), 1, 1, 15, "5", false);
    TModuleRecord record(Source(), 1);
    QByteArray expected(144, 'N');
    expected[8 + 15] = '5';
    EXPECT_EQ(record.Build().Bytes(), expected);
    EXPECT_EQ(record.Report().Notes().size(), 5);
}

// An empty letter has no byte to send, so the build throws instead of leaving "N", which would
// read as no module there.
TEST_F(ModuleRecordsTest, AnEmptyReferenceLetterIsAnErrorOfItsTable) {
    AddModule(Source(), 1, 1, 1, "", false);
    try {
        TModuleRecord(Source(), 1).Build();
        ADD_FAILURE() << "built with an empty letter";
    } catch (const TRecordError& e) {
        EXPECT_EQ(e.InfoIndex(), 30);
    }
}

// A read-back only adds equipment: known readers and modules keep their own letters and labels,
// even when the answer has another letter.
TEST_F(ModuleRecordsTest, ReadBackCreatesMissingReadersAndModulesOnly) {
    // Controller 2: a reader module at bus 1 slot 3 (readers 70 and 71), a new module at bus 4
    // address 15; the target already has reader 70 and the module at bus 2 address 0.
    AddReader(Target(), 70, 2, 1, "2");
    AddModule(Target(), 2, 2, 0, "3");
    QByteArray body(144, 'N');
    // Slot 3 of bus 1 stands for two readers, 64 + 2 * 3 = 70 and the next one, 71. Only 71 is
    // missing, so only 71 takes the letter "1".
    body[24 + 3] = '1';
    body[36 + 8 + 0] = '7'; // known module: its letter is not changed
    // Bus 4, address 15 of controller 2 is module 64 + 48 + 15 = 127, the last one of that
    // controller.
    body[3 * 36 + 8 + 15] = '3';
    TModuleRecord record(Target(), 2, TargetCreator());
    record.Store(TRecordFrame::Build(TTableCode::tcModules, 0, TRecordBody(body, 144)));

    EXPECT_EQ(RecordSites::Rows(Target(),
                                "SELECT NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE, REF, VALIDE, "
                                "LG_BADGE FROM LECTEURS ORDER BY NUM_LECT"),
              (QStringList{"70|2|1|Porte 70|2|O|13", "71|2|1|Lecteur 71|1|O|13"}));
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT VXM_ID, VXM_BUS, VXM_ADR, VXM_REF FROM T_VXM "
                                          "ORDER BY VXM_ID"),
              (QStringList{"80|2|0|3", "127|4|15|3"}));
    // A module has eight outputs, numbered from 8 times its number plus 1: 127 * 8 + 1 = 1017.
    // They exist only because the record called the creator.
    EXPECT_EQ(RecordSites::Scalar(Target(), "SELECT COUNT(*) FROM T_SORTIES_VXM WHERE VXM_ID = 127 "
                                            "AND NUM_SORT BETWEEN 1017 AND 1024")
                  .toInt(),
              8);
}

// Uses the first and the last module of controller 1, numbers 0 and 63, so both ends of the
// numbering are checked.
TEST_F(ModuleRecordsTest, ModuleRecordRoundTripRebuildsTheEquipment) {
    AddModule(Source(), 1, 4, 15, "3");
    AddModule(Source(), 1, 1, 0, "3");
    // Readers are added in whole pairs, since one letter stands for two readers and a read-back
    // creates both. The bus follows from the number: 34 / 16 + 1 = 3.
    for (const int number : {0, 1, 34, 35})
        AddReader(Source(), number, 1, number / 16 + 1, "2");
    TModuleRecord source(Source(), 1);
    TModuleRecord target(Target(), 1, TargetCreator());
    target.Store(source.Frame());
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT VXM_ID, VXM_REF FROM T_VXM ORDER BY VXM_ID"),
              RecordSites::Rows(Source(), "SELECT VXM_ID, VXM_REF FROM T_VXM ORDER BY VXM_ID"));
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT NUM_SORT, VXM_ID FROM T_SORTIES_VXM "
                                          "ORDER BY NUM_SORT"),
              RecordSites::Rows(Source(), "SELECT NUM_SORT, VXM_ID FROM T_SORTIES_VXM "
                                          "ORDER BY NUM_SORT"));
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT NUM_LECT, NUMERO_BUS, REF FROM LECTEURS "
                                          "ORDER BY NUM_LECT"),
              RecordSites::Rows(Source(), "SELECT NUM_LECT, NUMERO_BUS, REF FROM LECTEURS "
                                          "ORDER BY NUM_LECT"));
    // Outputs 505 to 512 come from module 63.
    EXPECT_EQ(RecordSites::Scalar(Target(), "SELECT MIN(NUM_SORT) FROM T_SORTIES_VXM WHERE "
                                            "VXM_ID = 63")
                  .toInt(),
              505);
}

// Controller 3 starts at output 1025, so record n is output 1024 + n. The body has 59 (0x3B)
// bytes: function, mode, delay and polarity first, the schedule at 40, the label from 41 and the
// reference letter at 58.
TEST_F(ModuleRecordsTest, OutputRecordsCarryKnownModulesAndDefaultsForTheRest) {
    // Controller 3, module 128 (bus 1, address 0): its output 1 is NUM_SORT 1025, index 0.
    AddModule(Source(), 3, 1, 0, "3");
    ASSERT_TRUE(RecordSites::Exec(
        Source(),
        "UPDATE T_SORTIES_VXM SET FONCTIONS = ?, MODE = ?, TEMPO = ?, POLARITE = ?, SOCIETE = ?,"
        " SECT_COND = ?, HORL_AUTO = ?, LIBELLE = ? WHERE NUM_SORT = ?",
        {4, "B", 30, 0, 6, QString(32, 'A'), 7, "Barriere", 1025}));
    // An output row whose module is not in T_VXM is not sent.
    ASSERT_TRUE(RecordSites::Exec(Source(),
                                  "INSERT INTO T_SORTIES_VXM (NUM_SORT, VXM_ID, REF, MODE, LIBELLE)"
                                  " VALUES (1041, 130, '3', 'A', 'Orpheline')"));
    TModuleOutputRecord record(Source(), 3);
    QByteArray expected(59, '\0');
    expected[0] = 4;
    expected[1] = 'B';
    expected[2] = 30;
    // The polarity goes out as 1 although the row holds 0. The sector values 6 and "AAA…" do not
    // appear either: bytes 4 to 39 stay zero.
    expected[3] = 1;
    expected[40] = 7;
    expected.replace(41, 8, "Barriere");
    expected[58] = '3';
    EXPECT_EQ(record.Frame(1), QByteArray::fromHex("04150000003B") + expected);

    // The default body is zero except for the polarity. Record 17 is output 1041, the row just
    // added for module 130, and it gets this default because T_VXM has no such module.
    QByteArray defaults(59, '\0');
    defaults[3] = 1;
    EXPECT_EQ(record.Frame(17).mid(6), defaults);
    // Record 512 has index 511, which needs both index bytes: 01 FF.
    EXPECT_EQ(record.Frame(512), QByteArray::fromHex("041501FF003B") + defaults);
    EXPECT_EQ(record.Build(2).Bytes().mid(41, 9), QByteArray("Sortie 1026").left(9));
}

// Module 1 owns outputs 9 to 16. In the target, output 12 has sector values that must be reset and
// output 16 is missing, so one pass covers an update and an insert.
TEST_F(ModuleRecordsTest, OutputReadBackKeepsKnownModulesAndResetsTheirSectors) {
    AddModule(Source(), 1, 1, 1, "3");
    AddModule(Target(), 1, 1, 1, "3");
    ASSERT_TRUE(RecordSites::Exec(Source(), "UPDATE T_SORTIES_VXM SET FONCTIONS = 2, TEMPO = 250,"
                                            " HORL_AUTO = 3, MODE = 'M' WHERE NUM_SORT = 12"));
    ASSERT_TRUE(RecordSites::Exec(Target(),
                                  "UPDATE T_SORTIES_VXM SET SOCIETE = 4, SECT_COND = ?"
                                  " WHERE NUM_SORT = 12",
                                  {QString(32, 'X')}));
    ASSERT_TRUE(RecordSites::Exec(Target(), "DELETE FROM T_SORTIES_VXM WHERE NUM_SORT = 16"));
    TModuleOutputRecord source(Source(), 1);
    TModuleOutputRecord target(Target(), 1);
    int stored = 0;
    for (int n = 1; n <= TModuleOutputRecord::Count; ++n)
        stored += target.Store(n, source.Frame(n)) ? 1 : 0;
    // Only the eight outputs of the known module are stored; output 16 is appended again.
    EXPECT_EQ(stored, 8);
    const char* sql = "SELECT NUM_SORT, VXM_ID, REF, FONCTIONS, MODE, TEMPO, POLARITE, SOCIETE,"
                      " SECT_COND, HORL_AUTO, LIBELLE FROM T_SORTIES_VXM ORDER BY NUM_SORT";
    // The expected rows are the source rows with the columns changed that do not survive the
    // transfer. Cells are found by their position in the query, so a column added to it shifts the
    // numbers below.
    QStringList expected = RecordSites::Rows(Source(), sql);
    for (QString& row : expected) {
        QStringList cells = row.split('|');
        // These are FONCTIONS, TEMPO and HORL_AUTO; a byte cannot tell NULL from 0.
        for (const int i : {3, 5, 9}) // a NULL number travels as 0
            if (cells[i] == "NULL")
                cells[i] = "0";
        cells[6] = "1";              // polarity as the controller holds it
        cells[7] = "-1";             // every sector
        cells[8] = QString(32, 'I'); // no sector condition
        row = cells.join('|');
    }
    EXPECT_EQ(RecordSites::Rows(Target(), sql), expected);

    // An output of a module the target lacks is ignored.
    TModuleOutputRecord other(Target(), 2);
    // Record 1 of controller 2 belongs to module 64. The frame is a filled one, from output 9 of
    // the source, so the refusal comes from the missing module and not from an empty body.
    EXPECT_FALSE(other.Store(1, source.Frame(9)));
}

} // namespace
} // namespace tess::test
