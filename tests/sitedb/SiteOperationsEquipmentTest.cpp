// The operations on controllers, readers and input/output modules on real site databases:
// daylight-saving dates, reader and module numbering, output labels, copies of readers, and
// rows the database refuses.
#include "tests/sitedb/OpenSiteFixture.h"
#include "workstation/sitedb/SiteDatabaseFunctions.h"
#include "workstation/sitedb/SiteOperationSupport.h"

#include <set>
#include <vector>

namespace tess::test {
namespace {

using EquipmentTest = OpenSiteFixture;
using Ops = SiteOperationSupport;

// These tests run the equipment operations against a real site database and then read the tables
// back, so a result counts only when the rows agree with it. Numbers tie the cases together: a
// reader number is (controller - 1) x 64 + (bus - 1) x 16 + address x 2, plus 1 for the second
// reader of a module, and the cases reuse that arithmetic for their expected values. Controller
// operations answer with an error code where 0 is success, while those on readers, modules and
// outputs answer with a bool. Some listings empty the caller's container and others add to it,
// which the tests pin down with entries placed there beforehand.
TEST(SiteDatabaseFunctions, ReaderNumbersAndLetters) {
    EXPECT_EQ(ComputeReaderNumber(0, 0, 0), 0);
    // Controller 10, bus 4, address 7: 9 x 64 + 3 x 16 + 14; its second reader is 639.
    EXPECT_EQ(ComputeReaderNumber(9, 3, 7), 638);
    // Controller 1, bus 2, address 3.
    EXPECT_EQ(ComputeReaderNumber(0, 1, 3), 22);
    // The second letter is a single byte above 127. It has to come back as the one character
    // U+00E9, so the byte is taken as Latin-1; read as UTF-8 it would be an incomplete sequence.
    EXPECT_EQ(LetterToString('2'), "2");
    EXPECT_EQ(LetterToString('\xE9'), QString::fromUtf8("é"));
}

// Both dates are the last Sunday of their month, March and October, in the year of the day passed
// in. Only the year of that day matters: 31 December 2019 lies after both changes and still gets
// the 2019 dates, not those of 2020.
TEST_F(EquipmentTest, AddControllerStoresTheDaylightSavingDatesOfTheYear) {
    const struct {
        QDate today;
        QDate summer;
        QDate winter;
    } cases[] = {
        {QDate(2026, 7, 14), QDate(2026, 3, 29), QDate(2026, 10, 25)},
        // 31 March 2024 is a Sunday and is kept; so is 27 October.
        {QDate(2024, 1, 1), QDate(2024, 3, 31), QDate(2024, 10, 27)},
        {QDate(2019, 12, 31), QDate(2019, 3, 31), QDate(2019, 10, 27)},
    };
    // Each case needs a controller number of its own, because the rows of the earlier cases stay
    // in the table and a number in use is refused.
    qint32 number = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        ASSERT_EQ(Site().AddController(ControllerNumber(number), "6150", c.today), 0);
        EXPECT_EQ(
            Scalar("SELECT HORL_H_ETE FROM CENTRALES WHERE CONFIG_NUM = ?", {number}).toDate(),
            c.summer);
        EXPECT_EQ(
            Scalar("SELECT HORL_H_HIV FROM CENTRALES WHERE CONFIG_NUM = ?", {number}).toDate(),
            c.winter);
        ++number;
    }
    // The other columns take their defaults.
    EXPECT_EQ(Scalar("SELECT CONFIG_VERSION FROM CENTRALES WHERE CONFIG_NUM = 1").toString(),
              "100.000");
}

// AddController has three kinds of result: 0 for a stored row, the driver's own code when the
// database refuses it, and OtherFailure for the rest. Callers must compare with 0 and not test for
// one particular failure value.
TEST_F(EquipmentTest, AddControllerReportsARefusedRow) {
    ASSERT_EQ(Site().AddController(ControllerNumber(3), "6150"), 0);
    // Without a third argument the dates are those of the current year, so the expected value is
    // computed from today's date and not written out.
    EXPECT_EQ(Scalar("SELECT HORL_H_ETE FROM CENTRALES WHERE CONFIG_NUM = 3").toDate(),
              TdmSite::SummerTimeChange(QDate::currentDate().year()));

    // The number in use: the driver's error code, neither success nor the other failure.
    const int duplicate = Site().AddController(ControllerNumber(3), "6250");
    EXPECT_NE(duplicate, 0);
    EXPECT_NE(duplicate, Ops::OtherFailure);
    // A reference longer than its 8 characters.
    EXPECT_NE(Site().AddController(ControllerNumber(4), "615061506150"), 0);
    // One row with its first reference means that neither refused call left a row behind or
    // changed the one already there.
    EXPECT_EQ(Count("CENTRALES"), 1);
    EXPECT_EQ(Scalar("SELECT CONFIG_REF FROM CENTRALES").toString(), "6150");
}

// Both listings add to what the caller passes in, so a caller who wants only the controllers of
// the site must start from an empty container. Controller 5 is stored before controller 2, yet the
// list gives 2 first: the order is by number, not by insertion.
TEST_F(EquipmentTest, ControllerListsAppendAndTheReferenceStaysWhenMissing) {
    ASSERT_EQ(Site().AddController(ControllerNumber(5), "6250"), 0);
    ASSERT_EQ(Site().AddController(ControllerNumber(2), "6150"), 0);

    std::set<qint32> numbers{9};
    ASSERT_EQ(Site().ListControllerNumbers(numbers), 0);
    EXPECT_EQ(numbers, (std::set<qint32>{2, 5, 9}));

    QList<TdmSite::_IDCentrale> list{{7, "old"}};
    ASSERT_EQ(Site().ListControllers(list), 0);
    // One entry was there before and two are appended, which is why the checks below start at
    // index 1.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1].number, 2);
    EXPECT_EQ(list[1].reference, "6150");
    EXPECT_EQ(list[2].number, 5);
    EXPECT_EQ(list[2].reference, "6250");

    // A controller that does not exist is no error: the result is 0 and the text is left alone.
    // The caller can tell the two cases apart only by the value the text had before the call.
    QString reference = "unchanged";
    EXPECT_EQ(Site().GetControllerReference(ControllerNumber(8), reference), 0);
    EXPECT_EQ(reference, "unchanged");
    EXPECT_EQ(Site().GetControllerReference(ControllerNumber(5), reference), 0);
    EXPECT_EQ(reference, "6250");

    EXPECT_EQ(Site().DeleteController(ControllerNumber(5)), 0);
    EXPECT_EQ(Count("CENTRALES"), 1);
}

// ListBusReaders packs two values into the integer of each entry: kind x 1000 + reader number.
// Reader 22 of a kind 2 module becomes 2022 and its neighbour 2023. The second reader is stored
// first, so the expected order shows sorting by number.
TEST_F(EquipmentTest, ReadersOfABusCarryTheirKindAndNumber) {
    // A module of kind 2 at address 3 of controller 1, bus 2, with both its readers.
    const qint32 first = ComputeReaderNumber(0, 1, 3);
    ASSERT_TRUE(Site().AddReader(ReaderModuleKind(2), ControllerNumber(1), BusNumber(2),
                                 ReaderNumber(first + 1), "Sortie hall"));
    // The apostrophe in this label has to reach the row unchanged; it would end the literal early
    // if the label were pasted into the SQL text.
    ASSERT_TRUE(Site().AddReader(ReaderModuleKind(2), ControllerNumber(1), BusNumber(2),
                                 ReaderNumber(first), "Entree d'hall"));
    ASSERT_TRUE(Site().AddReader(ReaderModuleKind(1), ControllerNumber(1), BusNumber(1),
                                 ReaderNumber(0), "Bus 1"));

    // Unlike the address set further down, this list is emptied first: two entries come back, not
    // three.
    TextObjectList list{{"stale", 1}};
    ASSERT_TRUE(Site().ListBusReaders(ControllerNumber(1), BusNumber(2), list));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], qMakePair(QString("Entree d'hall"), 2022));
    EXPECT_EQ(list[1], qMakePair(QString("Sortie hall"), 2023));
    EXPECT_EQ(SiteOperationSupport::TrimmedChar(
                  Scalar("SELECT VALIDE FROM LECTEURS WHERE NUM_LECT = 22")),
              "O");

    // CountReaders takes no controller or bus, so the reader on bus 1 is counted with the two on
    // bus 2.
    qint32 count = 0;
    ASSERT_TRUE(Site().CountReaders(count));
    EXPECT_EQ(count, 3);

    // Not emptied: a second call keeps the values of the first.
    std::set<qint32> used;
    ASSERT_TRUE(Site().GetUsedReaderAddresses(ControllerNumber(1), BusNumber(2), used));
    // Both readers of a module share one address, so 22 and 23 give a single entry. The value is
    // the reader number halved, with the bus still in it: 22 / 2 = 11, which is 8 for bus 2 plus
    // address 3.
    EXPECT_EQ(used, (std::set<qint32>{11}));
    ASSERT_TRUE(Site().GetUsedReaderAddresses(ControllerNumber(1), BusNumber(1), used));
    EXPECT_EQ(used, (std::set<qint32>{0, 11}));

    // Readers are deleted one by one: removing number 23 leaves 22, the other reader of the same
    // module.
    EXPECT_TRUE(Site().DeleteReader(ReaderNumber(first + 1)));
    ASSERT_TRUE(Site().ListBusReaders(ControllerNumber(1), BusNumber(2), list));
    EXPECT_EQ(list.size(), 1);
}

TEST_F(EquipmentTest, AddReaderReportsARefusedRow) {
    ASSERT_TRUE(Site().AddReader(ReaderModuleKind(1), ControllerNumber(1), BusNumber(1),
                                 ReaderNumber(4), "Quai"));
    // The number in use, then a label longer than 16 characters.
    EXPECT_FALSE(Site().AddReader(ReaderModuleKind(2), ControllerNumber(1), BusNumber(1),
                                  ReaderNumber(4), "Quai bis"));
    EXPECT_FALSE(Site().AddReader(ReaderModuleKind(1), ControllerNumber(1), BusNumber(1),
                                  ReaderNumber(5), "Quai de chargement nord"));
    // The row that held number 4 keeps its label, so a refused insert does not overwrite it.
    EXPECT_EQ(Count("LECTEURS"), 1);
    EXPECT_EQ(Scalar("SELECT LIBELLE FROM LECTEURS").toString(), "Quai");
}

TEST_F(EquipmentTest, CloneReaderCopiesEverySettingUnderTheNewNumber) {
    ASSERT_TRUE(Site().AddReader(ReaderModuleKind(2), ControllerNumber(1), BusNumber(1),
                                 ReaderNumber(2), "Source"));
    // The numeric settings all differ from one another (5, 6, 1, 3), so a copy that mixed up two
    // columns would show.
    Exec("UPDATE LECTEURS SET VALIDE = 'N', CT_PORTE = 5, BADGE = 'W26', SOCIETE = 6, "
         "MODE_APB = 'S', CRISE = 1, MODELE = 3 WHERE NUM_LECT = 2");

    // The controller, the bus, the number and the label come from the call; the remaining columns
    // come from the source row. Number 183 fits its new place: 2 x 64 + 3 x 16 + 3 x 2 + 1, the
    // second reader at address 3 of controller 3, bus 4.
    ASSERT_TRUE(Site().CloneReader(ReaderNumber(2), ControllerNumber(3), BusNumber(4),
                                   ReaderNumber(183), "Copie l'entree"));

    const QString copy = "SELECT %1 FROM LECTEURS WHERE NUM_LECT = 183";
    EXPECT_EQ(Scalar(copy.arg("ID_CENTRALE")).toInt(), 3);
    EXPECT_EQ(Scalar(copy.arg("NUMERO_BUS")).toInt(), 4);
    EXPECT_EQ(Scalar(copy.arg("LIBELLE")).toString(), "Copie l'entree");
    EXPECT_EQ(Ops::TrimmedChar(Scalar(copy.arg("VALIDE"))), "N");
    EXPECT_EQ(Scalar(copy.arg("CT_PORTE")).toInt(), 5);
    EXPECT_EQ(Scalar(copy.arg("BADGE")).toString(), "W26");
    EXPECT_EQ(Scalar(copy.arg("SOCIETE")).toInt(), 6);
    EXPECT_EQ(Ops::TrimmedChar(Scalar(copy.arg("MODE_APB"))), "S");
    EXPECT_EQ(Scalar(copy.arg("CRISE")).toInt(), 1);
    EXPECT_EQ(Scalar(copy.arg("MODELE")).toInt(), 3);
    // REF holds the module kind given to AddReader, so the copy stays a reader of kind 2 although
    // CloneReader is not told the kind.
    EXPECT_EQ(Ops::TrimmedChar(Scalar(copy.arg("REF"))), "2");

    // A source that does not exist copies nothing, successfully; a taken number is refused.
    EXPECT_TRUE(Site().CloneReader(ReaderNumber(40), ControllerNumber(1), BusNumber(1),
                                   ReaderNumber(41), "Rien"));
    EXPECT_FALSE(Site().CloneReader(ReaderNumber(2), ControllerNumber(1), BusNumber(1),
                                    ReaderNumber(183), "Encore"));
    // Only the source and its first copy exist: the missing source produced no row 41, and the
    // refused call added nothing.
    EXPECT_EQ(Count("LECTEURS"), 2);
}

// Each entry pairs the address as text with the module id, so address 5 gives "5" and 101. A
// module takes one id per address, where a reader module takes two numbers. Address 5 is stored
// before 0 and still listed after it.
TEST_F(EquipmentTest, ModulesOfABusByAddressWithTheirComputedIds) {
    // Controller 2, bus 3: ids 64 + 32 + address.
    ASSERT_TRUE(Site().AddVxmModule(ControllerNumber(2), BusNumber(3), 5));
    ASSERT_TRUE(Site().AddVxmModule(ControllerNumber(2), BusNumber(3), 0));
    ASSERT_TRUE(Site().AddVxmModule(ControllerNumber(2), BusNumber(1), 7));

    TextObjectList list{{"stale", 1}};
    ASSERT_TRUE(Site().ListBusVxmModules(ControllerNumber(2), BusNumber(3), list));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], qMakePair(QString("0"), 96));
    EXPECT_EQ(list[1], qMakePair(QString("5"), 101));

    // Emptied first: only the modules of the bus asked.
    std::set<qint32> addresses{12};
    ASSERT_TRUE(Site().GetUsedVxmAddresses(ControllerNumber(2), BusNumber(3), addresses));
    EXPECT_EQ(addresses, (std::set<qint32>{0, 5}));
    ASSERT_TRUE(Site().GetUsedVxmAddresses(ControllerNumber(2), BusNumber(1), addresses));
    EXPECT_EQ(addresses, (std::set<qint32>{7}));

    EXPECT_TRUE(Site().DeleteVxmModule(ControllerNumber(2), BusNumber(3), 5));
    ASSERT_TRUE(Site().GetUsedVxmAddresses(ControllerNumber(2), BusNumber(3), addresses));
    EXPECT_EQ(addresses, (std::set<qint32>{0}));
}

// Output numbers run on across modules: module m owns m x 8 + 1 to m x 8 + 8. Module 0 has 1 to 8,
// module 1 has 9 to 16 and module 101 has 809 to 816. The label is a prefix in the current
// language followed by that number, not by the position from 1 to 8 within the module.
TEST_F(EquipmentTest, CreateVxmOutputsNumbersAndLabelsTheEightOutputs) {
    const struct {
        qint32 module;
        char kind;
        int languageOffset;
        qint32 firstOutput;
        const char* prefix;
    } cases[] = {
        {0, '2', 0, 1, "Sortie "},
        {1, '2', 0, 9, "Sortie "},
        {101, '3', 1000, 809, "Salida "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        SetLanguageOffset(c.languageOffset);
        ASSERT_TRUE(Site().CreateVxmOutputs(c.module, c.kind));
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_SORTIES_VXM WHERE VXM_ID = ?", {c.module}).toInt(),
                  8);
        for (qint32 output = c.firstOutput; output < c.firstOutput + 8; ++output) {
            EXPECT_EQ(Scalar("SELECT LIBELLE FROM T_SORTIES_VXM WHERE NUM_SORT = ? AND VXM_ID = ?",
                             {output, c.module})
                          .toString(),
                      c.prefix + QString::number(output));
        }
        // The kind letter is stored in REF. The output number alone finds the row, since no two
        // modules share one.
        EXPECT_EQ(Ops::TrimmedChar(
                      Scalar("SELECT REF FROM T_SORTIES_VXM WHERE NUM_SORT = ?", {c.firstOutput})),
                  QString(QChar(c.kind)));
    }
    // Three modules with eight outputs each make 24 rows; removing those of module 1 leaves 16.
    EXPECT_TRUE(Site().DeleteVxmOutputs(1));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_SORTIES_VXM WHERE VXM_ID = 1").toInt(), 0);
    EXPECT_EQ(Count("T_SORTIES_VXM"), 16);
}

// Creating outputs is not all or nothing: the rows written before the refusal stay, although the
// call returns false. A second attempt would then be refused at output 9 already, unless the
// outputs of the module are deleted first.
TEST_F(EquipmentTest, CreateVxmOutputsStopsAtTheFirstRefusedRow) {
    // Number 12 is taken under another module, and that is enough to refuse it: the output number
    // has to be unique over the whole table, not only within its module.
    Exec("INSERT INTO T_SORTIES_VXM (NUM_SORT, VXM_ID, LIBELLE) VALUES (12, 99, 'Prise')");

    EXPECT_FALSE(Site().CreateVxmOutputs(1, '2'));

    // Outputs 9 to 11 stay, 12 keeps its row, 13 to 16 were not attempted.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_SORTIES_VXM WHERE VXM_ID = 1").toInt(), 3);
    EXPECT_EQ(Scalar("SELECT LIBELLE FROM T_SORTIES_VXM WHERE NUM_SORT = 12").toString(), "Prise");
}

TEST_F(EquipmentTest, ControllerEquipmentCountsReadersAndModulesOnEveryBus) {
    // Starting from -1 shows that the 0 expected below was written by the call and not left over.
    qint32 count = -1;
    ASSERT_TRUE(Site().CountControllerEquipment(ControllerNumber(2), count));
    EXPECT_EQ(count, 0);
    // A reader on bus 4 (beyond a 6150's two buses) and a module on bus 1; another
    // controller's rows do not count.
    ASSERT_TRUE(Site().AddReader(ReaderModuleKind(1), ControllerNumber(2), BusNumber(4),
                                 ReaderNumber(112), "L"));
    ASSERT_TRUE(Site().AddVxmModule(ControllerNumber(2), BusNumber(1), 3));
    ASSERT_TRUE(Site().AddVxmModule(ControllerNumber(3), BusNumber(1), 3));
    ASSERT_TRUE(Site().CountControllerEquipment(ControllerNumber(2), count));
    EXPECT_EQ(count, 2);
    // Once the site is closed the same call returns false, so a caller must look at the result
    // before using the count.
    Site().CloseSite();
    EXPECT_FALSE(Site().CountControllerEquipment(ControllerNumber(2), count));
}

// The fixture hands over an open site, so it has to be closed first. Each operation then fails in
// its own way: OtherFailure from those that return a code, as there is no driver error to pass on,
// and false from the others.
TEST_F(EquipmentTest, WithoutAnOpenSiteEveryOperationFails) {
    Site().CloseSite();
    QString reference;
    std::set<qint32> set;
    TextObjectList list;
    EXPECT_EQ(Site().AddController(ControllerNumber(1), "6150"), Ops::OtherFailure);
    EXPECT_EQ(Site().GetControllerReference(ControllerNumber(1), reference), Ops::OtherFailure);
    EXPECT_FALSE(Site().AddReader(ReaderModuleKind(1), ControllerNumber(1), BusNumber(1),
                                  ReaderNumber(0), "L"));
    EXPECT_FALSE(Site().ListBusReaders(ControllerNumber(1), BusNumber(1), list));
    EXPECT_FALSE(Site().GetUsedVxmAddresses(ControllerNumber(1), BusNumber(1), set));
    EXPECT_FALSE(Site().CreateVxmOutputs(0, '2'));
}

} // namespace
} // namespace tess::test
