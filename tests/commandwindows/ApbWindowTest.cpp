// The anti-passback zone command window against simulated controllers: the zones of the
// first target's answer (4 bytes a zone), the commands to every target, the reset that clears
// the zone's users as it is sent, and the zones an operator may see.
#include "common/commands/TCommandFrame.h"
#include "tests/commandwindows/CommandWindowFixture.h"
#include "workstation/commands/TForm_Cde_APB.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>

using namespace tess;
using tess::test::Bytes;
using tess::test::CommandWindowFixture;
using Zones = tess::TForm_Cde_APB;

namespace {

// The state of a cell that shows no picture, as opposed to Unknown, which marks a zone the
// controller does not know.
constexpr quint8 kNone = CommandCellStates::NoState;

class ApbWindowTest : public CommandWindowFixture {
protected:
    void SetUp() override {
        CommandWindowFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is checked here
        // before the tables are touched.
        ASSERT_FALSE(HasFatalFailure());
        Exec("DELETE FROM T_ANTIPASSBACK_APB");
        Exec("DELETE FROM T_UTILISATEURS_SUP");
    }

    void AddZone(int id, const QString& label, const QString& valid = QStringLiteral("O")) {
        Exec("INSERT INTO T_ANTIPASSBACK_APB (APB_ID, APB_LIBELLE, APB_VALIDE) VALUES (?, ?, ?)",
             {id, label, valid});
    }
    // The reader has to exist before the UPDATE can tie it to its zone. The sectors value is a set
    // of bits, so 3 stands for two sectors.
    void AddZoneReader(int numLect, int zone, qint64 sectors) {
        AddReader(numLect, QStringLiteral("L%1").arg(numLect), QStringLiteral("O"), sectors);
        Exec("UPDATE LECTEURS SET ZONE_APB = ? WHERE NUM_LECT = ?", {zone, numLect});
    }
    // Controllers 1 and 2 on simulators 0 and 1; zones 1 to 3.
    void TwoControllersThreeZones() {
        AddController(1, "Hall", 0);
        AddController(2, "Parking", 1);
        LinkOn();
        AddZone(1, "Entree");
        AddZone(2, "Stock");
        AddZone(3, "Quai");
        // Zone 1 valid, empty, threshold exceeded; zone 2 unknown; zone 3 excluded, 12 inside.
        controllers_.answers[0].SetStates(
            ocApbZones, Bytes({'O', 0, 0, 'O', 0, 0, 0, 0, 'E', 0x00, 0x0C, 'N'}));
    }

    // Uses EXPECT rather than ASSERT because a fatal assertion returns without a value, which a
    // function returning the window cannot do.
    std::unique_ptr<Zones> OpenAnswered() {
        auto window = Open<Zones>();
        EXPECT_TRUE(WaitForEnd());
        return window;
    }
    QStringList Labels(const Zones& window) {
        QStringList labels;
        for (int row = 0; row < window.Grid->rowCount(); ++row)
            labels << Cell(window, row, Zones::colLabel);
        return labels;
    }
};

TEST_F(ApbWindowTest, ZonesAreReadFourBytesEachFromTheFirstTarget) {
    TwoControllersThreeZones();
    auto window = OpenAnswered();
    EXPECT_EQ(window->QueriedController(), 1);
    // Both controllers are targets, but only the first one is asked; its answer stands for the
    // others.
    EXPECT_EQ(controllers_.answers[0].Heads(), QList<QByteArray>{TCommandFrame::ApbZoneQuery()});
    EXPECT_TRUE(controllers_.answers[1].Heads().isEmpty());
    EXPECT_EQ(window->Pictures().size(), 3);

    const CommandCellStates& states = window->States();
    const int first = RowOf(*window, 1);
    EXPECT_EQ(states.At(first, Zones::colValidity), Zones::picValid);
    // A count of 0 leaves the cell empty, so zone 1 shows its threshold picture beside no number.
    EXPECT_EQ(Cell(*window, first, Zones::colPresent), "");
    EXPECT_EQ(states.At(first, Zones::colThreshold), Zones::picThreshold);
    const int third = RowOf(*window, 3);
    EXPECT_EQ(states.At(third, Zones::colValidity), Zones::picExcluded);
    EXPECT_EQ(Cell(*window, third, Zones::colPresent), "12");
    EXPECT_EQ(states.At(third, Zones::colThreshold), kNone);
    // Zone 2 answered with letter 0. Its row is marked unknown, and selecting it gives neither a
    // label nor commands, since there is no known state to act on.
    const int unknown = RowOf(*window, 2);
    EXPECT_EQ(states.At(unknown, 0), CommandCellStates::Unknown);
    Select(*window, 2);
    EXPECT_FALSE(window->GroupBox_Commande->isEnabled());
    EXPECT_EQ(window->SelectedLabel->text(), "");

    Select(*window, 3);
    EXPECT_EQ(window->SelectedLabel->text(), "Quai");
    window->RadioValidate->setChecked(true);
    window->Button_Valide_Commande->click();
    ASSERT_TRUE(WaitForEnd());
    for (const auto& answers : {controllers_.answers[0], controllers_.answers[1]})
        EXPECT_EQ(answers.Heads().last(), Bytes({0x08, 0x03, 1, 'O', 0, 2}));
    // A validation accepted by the targets shows in four places: the letter in the table, the
    // picture in the grid, the journal entry with the zone's label and the status line.
    EXPECT_EQ(Letter("SELECT APB_VALIDE FROM T_ANTIPASSBACK_APB WHERE APB_ID = 3"), "O");
    EXPECT_EQ(window->States().At(third, Zones::colValidity), Zones::picValid);
    EXPECT_EQ(JournalParameters(88), QStringList{"Quai"});
    EXPECT_EQ(Status(*window), QString::fromUtf8("commande exécutée"));
}

TEST_F(ApbWindowTest, ResetClearsTheUsersWhenPressedAndTheCellsOnlyWhenEveryTargetAcknowledged) {
    TwoControllersThreeZones();
    // Zone 3 starts out excluded, with 12 inside and its threshold exceeded, so that each cell the
    // reset may or may not clear has something to lose.
    controllers_.answers[0].SetStates(ocApbZones,
                                      Bytes({'O', 0, 0, 'O', 'O', 0, 0, 0, 'E', 0x00, 0x0C, 'O'}));
    // User 1 is in the zone to be reset and user 2 in another one, so the test also catches a
    // reset that empties more than its own zone.
    Exec("INSERT INTO T_UTILISATEURS_SUP (UTI_ID, APB_ID, APB_DATE, MOD_ID)"
         " VALUES (1, 3, CURRENT_TIMESTAMP, 7)");
    Exec("INSERT INTO T_UTILISATEURS_SUP (UTI_ID, APB_ID, APB_DATE, MOD_ID)"
         " VALUES (2, 1, CURRENT_TIMESTAMP, 8)");
    auto window = OpenAnswered();
    const int third = RowOf(*window, 3);
    // Controller 1 will acknowledge and controller 2 will not; a single refusal is enough to keep
    // the cells as they are.
    controllers_.answers[1].Refuse(ocApbZones);
    Select(*window, 3);
    window->RadioReset->setChecked(true);
    window->Button_Valide_Commande->click();
    // The users left the zone as the command was sent.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_UTILISATEURS_SUP WHERE APB_ID IS NULL AND "
                     "APB_DATE IS NULL AND MOD_ID IS NULL AND UTI_ID = 1")
                  .toInt(),
              1);
    EXPECT_EQ(Scalar("SELECT APB_ID FROM T_UTILISATEURS_SUP WHERE UTI_ID = 2").toInt(), 1);
    // The user checks above come before this wait on purpose: after it they could no longer show
    // that the clearing happens on sending and not on the acknowledgement.
    ASSERT_TRUE(WaitForEnd());
    // The reset is action 2, and its letter byte stays 0.
    EXPECT_EQ(controllers_.answers[0].Heads().last(), Bytes({0x08, 0x03, 2, 0, 0, 2}));
    EXPECT_EQ(Status(*window), "Erreur acquit commande");
    EXPECT_EQ(StatusColour(*window), QColor(255, 0, 0));
    EXPECT_EQ(Cell(*window, third, Zones::colPresent), "12");
    EXPECT_EQ(window->States().At(third, Zones::colThreshold), Zones::picThreshold);
    // The journal entry is there although a target refused, so the retry below adds a second one.
    EXPECT_EQ(JournalParameters(107), QStringList{"Quai"});
    EXPECT_TRUE(window->GroupBox_Commande->isEnabled());

    // With the refusal gone, the same button sends the same reset again; the selected zone and the
    // chosen action outlived the error.
    controllers_.answers[1].Clear();
    window->Button_Valide_Commande->click();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Cell(*window, third, Zones::colPresent), "");
    EXPECT_EQ(window->States().At(third, Zones::colPresent), kNone);
    EXPECT_EQ(window->States().At(third, Zones::colThreshold), kNone);
    // A reset empties the count and the threshold but leaves the validity alone: the zone is still
    // excluded.
    EXPECT_EQ(window->States().At(third, Zones::colValidity), Zones::picExcluded);
    EXPECT_EQ(JournalParameters(107).size(), 2);
}

TEST_F(ApbWindowTest, ExcludingInSpanishJournalsItsActionAndWritesTheLetter) {
    // Set before the window opens. It shifts the journal number by 1000, so the entry is looked up
    // under 1106, while the letter written to the table stays E in any language.
    languageOffset_ = 1000;
    TwoControllersThreeZones();
    auto window = OpenAnswered();
    Select(*window, 1);
    window->RadioExclude->setChecked(true);
    window->Button_Valide_Commande->click();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(controllers_.answers[1].Heads().last(), Bytes({0x08, 0x03, 1, 'E', 0, 0}));
    EXPECT_EQ(Letter("SELECT APB_VALIDE FROM T_ANTIPASSBACK_APB WHERE APB_ID = 1"), "E");
    EXPECT_EQ(JournalParameters(1106), QStringList{"Entree"});
}

TEST_F(ApbWindowTest, TheZonesAnOperatorMaySee) {
    AddController(1, "Hall", 0);
    LinkOn();
    AddZone(1, "Dedans");
    AddZone(2, "A cheval");
    AddZone(3, "Sans lecteur");
    AddZone(4, "Hors service", "N");
    AddZone(5, "Exclue", "E");
    // Zone 1 has both readers in the operator's sectors, value 2. Zone 2 has one reader with 3,
    // which reaches outside them, and that reader hides the zone. Zone 4 is hidden by its letter
    // N, and zone 5 is listed although excluded.
    AddZoneReader(1, 1, 2);
    AddZoneReader(2, 1, 2);
    AddZoneReader(3, 2, 2);
    AddZoneReader(4, 2, 3);
    AddZoneReader(5, 4, 2);
    AddZoneReader(6, 5, 2);
    LogIn(2, 2);
    auto restricted = Open<Zones>();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Labels(*restricted), (QStringList{"Dedans", "Exclue"}));

    // This operator is not restricted: the straddling zone and the one without readers appear as
    // well, but the zone with letter N still does not.
    LogIn(1, 0);
    auto all = Open<Zones>();
    ASSERT_TRUE(WaitForEnd());
    QStringList labels = Labels(*all);
    // Sorted because this check is about which zones are listed, not about their order.
    labels.sort();
    EXPECT_EQ(labels, (QStringList{"A cheval", "Dedans", "Exclue", "Sans lecteur"}));
}

TEST_F(ApbWindowTest, NoTargetNoQueryAndNoCommands) {
    AddController(1, "Hall", 0);
    // None of the controllers is a target, so there is no first target to query. No wait for an
    // end follows, because nothing was sent that could end.
    LinkOn("NNNNNNNNNN");
    AddZone(1, "Entree");
    auto window = Open<Zones>();
    EXPECT_TRUE(NothingSent());
    // 0 is the answer for no target; controllers are numbered from 1.
    EXPECT_EQ(window->QueriedController(), 0);
    EXPECT_FALSE(window->GroupBox_Commande->isEnabled());
    EXPECT_FALSE(window->Grid->isEnabled());
}

} // namespace
