// The validation command window of the eight kinds against simulated controllers: captions and
// kind names, the entities each kind lists for an operator, the index rule of families, the
// query to the first target, the commands to every target with their journal actions and the
// validity letter written after an acknowledgement.
#include "common/commands/TCommandFrame.h"
#include "tests/commandwindows/CommandWindowFixture.h"
#include "workstation/commands/TForm_Cde_Divers.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>

using namespace tess;
using tess::test::Bytes;
using tess::test::CommandWindowFixture;
using Divers = tess::TForm_Cde_Divers;

namespace {

// Runs one window class as kinds 6 to 13 and checks what it lists, what it sends and which
// validity letter it stores. Tests fill the tables and usually script the first target's answer
// before opening, then use Command to select a row, choose validate or exclude and wait for the
// end. In the frames checked here the second byte equals the kind. The last byte is the entity's
// index: a family's own number, but the number minus one for groups, schedules and sectors.
class DiversWindowTest : public CommandWindowFixture {
protected:
    // A fatal failure in the base SetUp returns only from that function, so it is tested before
    // the database is used. Reader group members are deleted before their groups. T_FAMILLES_FAM
    // is left alone, because the family test relies on a family 0 it does not insert.
    void SetUp() override {
        CommandWindowFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        for (const char* table : {"TJ_GRL_LEC", "T_GRP_LECTEURS_GRL", "T_GRP_SORTIES_GRS",
                                  "T_HORAIRES_UTILISATEURS_HRU", "SECTEURS"})
            Exec(QStringLiteral("DELETE FROM %1").arg(table));
    }

    // Adds two controllers despite its name: the query must reach only the first and a command
    // must reach both, which one controller could not show.
    void OneController() {
        AddController(1, "Hall", 0);
        AddController(2, "Parking", 1);
        LinkOn();
    }

    // The filter is in place before ApplyKind, so an end message that follows it is counted.
    // Nothing is awaited here, which lets the caption test open windows without controllers.
    std::unique_ptr<Divers> OpenKind(int kind) {
        auto window = std::make_unique<Divers>(nullptr, session_.get(), context_, kind);
        window->installEventFilter(&ends_);
        window->ApplyKind();
        return window;
    }
    // Uses up the query's end message; otherwise the wait inside Command could return before the
    // command has ended.
    std::unique_ptr<Divers> OpenAnswered(int kind) {
        auto window = OpenKind(kind);
        EXPECT_TRUE(WaitForEnd());
        return window;
    }
    // The numbers are sorted as text, so 32 comes before 4 in the expected lists.
    static QStringList Numbers(const Divers& window) {
        QStringList numbers;
        for (int row = 0; row < window.Grid->rowCount(); ++row)
            numbers << Cell(window, row, Divers::colNumber);
        numbers.sort();
        return numbers;
    }
    // The row is selected first because selection decides whether the command box is enabled. The
    // wait also succeeds for a refused command, so callers check the outcome themselves. A failed
    // ASSERT leaves only this helper and the test goes on.
    void Command(Divers& window, int number, bool validate) {
        Select(window, number);
        (validate ? window.RadioValidate : window.RadioExclude)->setChecked(true);
        window.Button_Valide_Commande->click();
        ASSERT_TRUE(WaitForEnd());
    }
};

TEST_F(DiversWindowTest, CaptionHelpContextAndNameOfEachKind) {
    const char* captions[] = {"Commandes groupes de lecteurs.",
                              "Commandes familles.",
                              "Commandes secteurs.",
                              "Commandes horloges utilisateurs.",
                              "Commandes horloges automatismes.",
                              "Commandes jours fériés.",
                              "Commandes groupes de sorties.",
                              "Commandes groupes ascenseurs."};
    const char* names[] = {
        "groupes lecteurs",      "familles",     "secteurs",        "horaires utilisateurs",
        "horaires automatismes", "jours feriés", "groupes sorties", "groupes ascenseurs"};
    // Both arrays start at kind 6, hence the index kind - 6. Help contexts run in step, from 6002
    // for kind 6 to 6009 for kind 13.
    for (int kind = 6; kind <= 13; ++kind) {
        auto window = OpenKind(kind);
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(captions[kind - 6])) << kind;
        EXPECT_EQ(window->property("HelpContext").toInt(), 6002 + kind - 6) << kind;
        EXPECT_EQ(window->KindName(), QString::fromUtf8(names[kind - 6])) << kind;
        EXPECT_EQ(window->States().Columns(), 3);
        EXPECT_EQ(window->States().Rows(), window->Grid->rowCount());
    }
    // Kind 5 lies just below the range: ApplyKind must leave a title set earlier untouched.
    Divers other(nullptr, session_.get(), context_, 5);
    other.setWindowTitle("avant");
    other.ApplyKind();
    EXPECT_EQ(other.windowTitle(), "avant");
}

TEST_F(DiversWindowTest, FamiliesGoByTheirOwnNumber) {
    OneController();
    Exec("INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE, FAM_VALIDE) VALUES (5, 'Cinq', 'O')");
    // Family 0 at answer byte 6 (excluded), family 5 at byte 11 (valid).
    controllers_.answers[0].SetStates(ocFamilies, Bytes({'E', 0, 0, 0, 0, 'O'}));
    auto window = OpenAnswered(7);
    EXPECT_EQ(controllers_.answers[0].Heads(), QList<QByteArray>{Bytes({7, 7, 1, 0, 0, 0})});
    EXPECT_TRUE(controllers_.answers[1].Heads().isEmpty());
    // Rows are looked up by entity number, so the test does not depend on the order of the grid.
    EXPECT_EQ(window->States().At(RowOf(*window, 0), Divers::colValidity), Divers::picExcluded);
    EXPECT_EQ(window->States().At(RowOf(*window, 5), Divers::colValidity), Divers::picValid);

    Command(*window, 0, true);
    EXPECT_EQ(controllers_.answers[0].Heads().last(), Bytes({8, 7, 1, 'O', 0, 0}));
    EXPECT_EQ(controllers_.answers[1].Heads().last(), Bytes({8, 7, 1, 'O', 0, 0}));
    Command(*window, 5, false);
    // Family 5 is sent as 5, without the minus one of the other kinds; family 0 could not be
    // addressed otherwise.
    EXPECT_EQ(controllers_.answers[1].Heads().last(), Bytes({8, 7, 1, 'E', 0, 5}));
    EXPECT_EQ(Letter("SELECT FAM_VALIDE FROM T_FAMILLES_FAM WHERE FAM_ID = 0"), "O");
    EXPECT_EQ(Letter("SELECT FAM_VALIDE FROM T_FAMILLES_FAM WHERE FAM_ID = 5"), "E");
    EXPECT_EQ(window->States().At(RowOf(*window, 5), Divers::colValidity), Divers::picExcluded);
    // Only the exclusion is under action 110; the validation of family 0 just before must not
    // appear there.
    EXPECT_EQ(JournalParameters(110), QStringList{"Cinq"});
}

TEST_F(DiversWindowTest, UserScheduleOneExcludedWritesItsLetter) {
    OneController();
    Exec("INSERT INTO T_HORAIRES_UTILISATEURS_HRU (HRU_ID, HRU_LIBELLE, HRU_VALIDE)"
         " VALUES (1, 'Bureaux', 'O')");
    // One byte is enough: schedule 1 has index 0 and reads the first state of the answer.
    controllers_.answers[0].SetStates(ocUserSchedules, Bytes({'O'}));
    auto window = OpenAnswered(9);
    Command(*window, 1, false);
    // 0x45 is the letter 'E', and the last byte is 0 because schedule 1 is sent as 1 - 1.
    EXPECT_EQ(controllers_.answers[0].Heads().last(), Bytes({0x08, 0x09, 0x01, 0x45, 0, 0}));
    EXPECT_EQ(Letter("SELECT HRU_VALIDE FROM T_HORAIRES_UTILISATEURS_HRU WHERE HRU_ID = 1"), "E");
    EXPECT_EQ(JournalParameters(112), QStringList{"Bureaux"});
}

TEST_F(DiversWindowTest, OutputGroupsAreListedForEveryOperator) {
    OneController();
    Exec("INSERT INTO T_GRP_SORTIES_GRS (GRS_ID, GRS_LIBELLE, GRS_VALIDE) VALUES (1, 'A', 'O')");
    Exec("INSERT INTO T_GRP_SORTIES_GRS (GRS_ID, GRS_LIBELLE, GRS_VALIDE) VALUES (2, 'B', 'E')");
    Exec("INSERT INTO T_GRP_SORTIES_GRS (GRS_ID, GRS_LIBELLE, GRS_VALIDE) VALUES (3, 'C', 'N')");
    // Sector mask 64 would hide entities filtered by sector. Groups 1 and 2 are still listed, and
    // group 3 is left out only because its letter is 'N'.
    LogIn(2, 64);
    auto window = OpenAnswered(12);
    EXPECT_EQ(Numbers(*window), (QStringList{"1", "2"}));
}

TEST_F(DiversWindowTest, ReaderGroupsNeedMembersInsideTheOperatorsSectors) {
    OneController();
    // The last argument is a sector mask: reader 1 is in bit 1 (2), reader 2 in bits 0 and 1 (3).
    AddReader(1, "R1", "O", 2);
    AddReader(2, "R2", "O", 3);
    for (int group = 1; group <= 4; ++group)
        Exec("INSERT INTO T_GRP_LECTEURS_GRL (GRL_ID, GRL_LIBELLE, GRL_VALIDE) VALUES (?, ?, 'O')",
             {group, QStringLiteral("G%1").arg(group)});
    Exec("INSERT INTO TJ_GRL_LEC (GRL_ID, NUM_LECT) VALUES (1, 1)");
    Exec("INSERT INTO TJ_GRL_LEC (GRL_ID, NUM_LECT) VALUES (2, 1)");
    Exec("INSERT INTO TJ_GRL_LEC (GRL_ID, NUM_LECT) VALUES (2, 2)");
    // Group 3 has no member: never listed. Group 4's member reader is gone: outside every
    // operator's sectors.
    Exec("INSERT INTO TJ_GRL_LEC (GRL_ID, NUM_LECT) VALUES (4, 1)");
    Exec("INSERT INTO TJ_GRL_LEC (GRL_ID, NUM_LECT) VALUES (4, 99)");
    auto all = OpenKind(6);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Numbers(*all), (QStringList{"1", "2", "4"}));
    // A group is listed only if all its members' bits lie inside the operator's mask. With mask 2,
    // group 1 passes; group 2 fails because reader 2 also has bit 0.
    LogIn(2, 2);
    auto restricted = OpenKind(6);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Numbers(*restricted), QStringList{"1"});

    controllers_.answers[0].SetStates(ocReaderGroups, Bytes({'E'}));
    // Operator 2 was logged in without rights, so the command is given by operator 1.
    LogIn(1, -1);
    auto window = OpenAnswered(6);
    Command(*window, 1, true);
    EXPECT_EQ(controllers_.answers[0].Heads().last(), Bytes({8, 6, 1, 'O', 0, 0}));
    EXPECT_EQ(Letter("SELECT GRL_VALIDE FROM T_GRP_LECTEURS_GRL WHERE GRL_ID = 1"), "O");
}

TEST_F(DiversWindowTest, LiftGroupsNeedMembersInsideTheOperatorsSectors) {
    OneController();
    // SetUp does not clear the lift tables, so rows already there would spoil the lists compared
    // below.
    Exec("DELETE FROM TJ_GRA_LEC");
    Exec("DELETE FROM T_GRP_ASCENSEURS_GRA");
    AddReader(1, "R1", "O", 2);
    // Mask 6 is 2 | 4, so this reader needs both bits: mask 2 hides its group and mask 2 | 4 shows
    // it.
    AddReader(2, "R2", "O", 6);
    for (int group = 1; group <= 3; ++group)
        Exec("INSERT INTO T_GRP_ASCENSEURS_GRA (GRA_ID, GRA_LIBELLE, GRA_VALIDE) VALUES (?, ?, ?)",
             {group, QStringLiteral("A%1").arg(group), group == 3 ? "N" : "O"});
    Exec("INSERT INTO TJ_GRA_LEC (GRA_ID, LEC_ID) VALUES (1, 1)");
    Exec("INSERT INTO TJ_GRA_LEC (GRA_ID, LEC_ID) VALUES (2, 2)");
    // Group 3 has a member the operators can see but the letter 'N', so its absence comes from the
    // letter alone.
    Exec("INSERT INTO TJ_GRA_LEC (GRA_ID, LEC_ID) VALUES (3, 1)");
    auto all = OpenKind(13);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Numbers(*all), (QStringList{"1", "2"}));
    LogIn(2, 2);
    auto restricted = OpenKind(13);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Numbers(*restricted), QStringList{"1"});
    LogIn(3, 2 | 4);
    auto wider = OpenKind(13);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Numbers(*wider), (QStringList{"1", "2"}));
}

TEST_F(DiversWindowTest, SectorsByTheOperatorsBitsAndSpanishJournal) {
    OneController();
    for (int sector = 1; sector <= 4; ++sector)
        Exec("INSERT INTO SECTEURS (ID, LIBELLE, VALIDE) VALUES (?, ?, 'O')",
             {sector, QStringLiteral("S%1").arg(sector)});
    // Sector n is bit n - 1, so sector 32 uses the top bit of the 32-bit mask, the sign bit; mask
    // -1 must include it.
    Exec("INSERT INTO SECTEURS (ID, LIBELLE, VALIDE) VALUES (32, 'S32', 'O')");
    // The restricted operator commands the sectors he sees: he may modify the window's key.
    context_.rightKey = QStringLiteral("command_areas");
    // 2 | 8 sets bits 1 and 3, which gives sectors 2 and 4.
    LogIn(2, 2 | 8, context_.rightKey, RightConsult | RightModify);
    auto restricted = OpenAnswered(8);
    EXPECT_EQ(Numbers(*restricted), (QStringList{"2", "4"}));
    LogIn(3, -1);
    auto every = OpenAnswered(8);
    EXPECT_EQ(Numbers(*every), (QStringList{"1", "2", "3", "32", "4"}));

    languageOffset_ = 1000;
    controllers_.answers[0].SetStates(ocSectors, Bytes({'O', 'O', 'O', 'O'}));
    Command(*restricted, 4, true);
    // Sector 4 is sent as index 3.
    EXPECT_EQ(controllers_.answers[0].Heads().last(), Bytes({8, 8, 1, 'O', 0, 3}));
    Command(*restricted, 2, false);
    // Validation is action 93 and exclusion 111, each moved by the offset of 1000.
    EXPECT_EQ(JournalParameters(1093), QStringList{"S4"});
    EXPECT_EQ(JournalParameters(1111), QStringList{"S2"});
    EXPECT_EQ(Letter("SELECT VALIDE FROM SECTEURS WHERE ID = 2"), "E");
}

TEST_F(DiversWindowTest, AnUnknownEntityIsRedAndCannotBeCommanded) {
    OneController();
    Exec("INSERT INTO T_GRP_SORTIES_GRS (GRS_ID, GRS_LIBELLE, GRS_VALIDE) VALUES (1, 'A', 'O')");
    Exec("INSERT INTO T_GRP_SORTIES_GRS (GRS_ID, GRS_LIBELLE, GRS_VALIDE) VALUES (2, 'B', 'O')");
    // Group 1 reads the zero byte and becomes unknown; group 2 reads 'X', which is not a validity
    // letter but still counts as an answer.
    controllers_.answers[0].SetStates(ocOutputGroups, Bytes({0, 'X'}));
    auto window = OpenAnswered(12);
    const int unknown = RowOf(*window, 1);
    EXPECT_EQ(window->States().At(unknown, 0), CommandCellStates::Unknown);
    EXPECT_EQ(window->States().At(unknown, 1), CommandCellStates::Unknown);
    Select(*window, 1);
    // Selecting an unknown entity leaves the command box disabled and no name shown, so no command
    // can be given for it.
    EXPECT_FALSE(window->GroupBox_Commande->isEnabled());
    EXPECT_EQ(window->SelectedLabel->text(), "");
    // Another letter: known, the picture left as it was.
    const int other = RowOf(*window, 2);
    EXPECT_EQ(window->States().At(other, Divers::colValidity), CommandCellStates::NoState);
    Select(*window, 2);
    EXPECT_TRUE(window->GroupBox_Commande->isEnabled());
    EXPECT_EQ(window->SelectedLabel->text(), "B");
}

TEST_F(DiversWindowTest, ANotAcknowledgedCommandChangesNothing) {
    OneController();
    Exec("INSERT INTO T_GRP_SORTIES_GRS (GRS_ID, GRS_LIBELLE, GRS_VALIDE) VALUES (1, 'A', 'O')");
    controllers_.answers[0].SetStates(ocOutputGroups, Bytes({'O'}));
    auto window = OpenAnswered(12);
    // Set after opening, and on the second controller, so the query has already succeeded and only
    // the command is refused.
    controllers_.answers[1].Refuse(ocOutputGroups);
    Command(*window, 1, false);
    EXPECT_EQ(Status(*window), "Erreur acquit commande");
    EXPECT_EQ(StatusColour(*window), QColor(255, 0, 0));
    // Controller 1 received the command too, but without both acknowledgements the picture and the
    // stored letter keep their old value.
    EXPECT_EQ(window->States().At(0, Divers::colValidity), Divers::picValid);
    EXPECT_EQ(Letter("SELECT GRS_VALIDE FROM T_GRP_SORTIES_GRS WHERE GRS_ID = 1"), "O");
    // The attempt is journalled whatever the answer, and the box below is enabled again so the
    // operator can retry.
    EXPECT_EQ(JournalParameters(115), QStringList{"A"});
    EXPECT_TRUE(window->GroupBox_Commande->isEnabled());
}

} // namespace
