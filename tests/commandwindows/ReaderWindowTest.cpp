// The reader command window against simulated controllers: each reader's states from its own
// controller's answer, the pictures of each group of bits, the commands to the reader's
// controller alone with their journal entries, the database writes of validity only, the
// refresh and the sector filter of the list.
#include "common/commands/TCommandFrame.h"
#include "tests/commandwindows/CommandWindowFixture.h"
#include "workstation/commands/TForm_Cde_Lecteurs.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

using namespace tess;
using tess::test::Bytes;
using tess::test::CommandWindowFixture;
using Readers = tess::TForm_Cde_Lecteurs;

namespace {

constexpr quint8 kNone = CommandCellStates::NoState;

// 64 reader states of one controller, `state` at each given index.
QByteArray ReaderStates(std::initializer_list<std::pair<int, int>> states) {
    QByteArray bytes(64, char(0x2B));
    for (const auto& [index, state] : states)
        bytes[index] = char(state);
    return bytes;
}

class ReaderWindowTest : public CommandWindowFixture {
protected:
    // Controller 1 on simulator 0, controller 3 on simulator 1; readers 5 and 130.
    void TwoControllers() {
        AddController(1, "Hall", 0);
        AddController(3, "Parking", 1);
        LinkOn();
        AddReader(5, "Entree");
        AddReader(130, "Quai", "E");
    }

    std::unique_ptr<Readers> OpenAnswered() {
        auto window = Open<Readers>();
        EXPECT_TRUE(WaitForEnd());
        return window;
    }

    QString Validity(int numLect) {
        return Scalar("SELECT VALIDE FROM LECTEURS WHERE NUM_LECT = ?", {numLect})
            .toString()
            .trimmed();
    }
};

TEST_F(ReaderWindowTest, Reader130IsReadFromByte8OfController3AndCommandedThere) {
    TwoControllers();
    controllers_.answers[1].SetStates(ocReaders, ReaderStates({{2, 0x2B}, {0, 0x56}}));
    controllers_.answers[0].SetStates(ocReaders, ReaderStates({{5, 0x56}}));
    auto window = OpenAnswered();
    EXPECT_EQ(controllers_.answers[1].Heads(), QList<QByteArray>{TCommandFrame::ReaderQuery()});
    EXPECT_EQ(controllers_.answers[0].Heads(), QList<QByteArray>{TCommandFrame::ReaderQuery()});

    EXPECT_EQ(window->Pictures().size(), 10); // every picture found in the resources
    const int row = RowOf(*window, 130);
    ASSERT_GE(row, 0);
    const CommandCellStates& states = window->States();
    EXPECT_EQ(states.Rows(), window->Grid->rowCount());
    EXPECT_EQ(states.At(row, Readers::colValidity), Readers::picValid);
    EXPECT_EQ(states.At(row, Readers::colMode), Readers::picControlled);
    EXPECT_EQ(states.At(row, Readers::colDoor), Readers::picDoorOpen);
    EXPECT_EQ(states.At(row, Readers::colExitButton), Readers::picExitOpen);
    EXPECT_EQ(Status(*window), QString::fromUtf8("commande exécutée"));
    EXPECT_TRUE(window->SpeedButton_Rafraichir->isVisibleTo(window.get()));

    Select(*window, 130);
    EXPECT_EQ(window->SelectedLabel->text(), "Quai");
    window->RadioValidate->setChecked(true);
    window->Button_Valide_Commande->click();
    EXPECT_EQ(window->CommandedNumber(), 130);
    EXPECT_FALSE(window->GroupBox_Commande->isEnabled());
    EXPECT_FALSE(window->Grid->isEnabled());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(controllers_.answers[1].Heads().last(), Bytes({0x08, 0x02, 1, 'O', 0, 2}));
    EXPECT_EQ(controllers_.answers[0].Heads().size(), 1); // the query alone
    EXPECT_EQ(Validity(130), "O");
    EXPECT_EQ(window->CommandedNumber(), -1);
    EXPECT_EQ(JournalParameters(101), QStringList{"Quai"});
}

TEST_F(ReaderWindowTest, StateBytesAreReadGroupByGroup) {
    TwoControllers();
    AddReader(6, "Sortie");
    AddReader(7, "Local");
    // 0x56: excluded, free, door bits 11 (not shown), exit button closed; 0x99: bit 7 ignored,
    // validity 00 and mode 11; 0x00: unknown.
    controllers_.answers[0].SetStates(ocReaders, ReaderStates({{5, 0x56}, {6, 0x99}, {7, 0}}));
    auto window = OpenAnswered();
    const CommandCellStates& states = window->States();

    const int excluded = RowOf(*window, 5);
    EXPECT_EQ(states.At(excluded, Readers::colValidity), Readers::picExcluded);
    EXPECT_EQ(states.At(excluded, Readers::colMode), Readers::picFree);
    EXPECT_EQ(states.At(excluded, Readers::colDoor), kNone);
    EXPECT_EQ(states.At(excluded, Readers::colExitButton), Readers::picExitClosed);
    EXPECT_TRUE(states.IsKnown(excluded));

    const int partial = RowOf(*window, 6);
    EXPECT_EQ(states.At(partial, Readers::colValidity), kNone);
    EXPECT_EQ(states.At(partial, Readers::colMode), Readers::picBlocked);
    EXPECT_EQ(states.At(partial, Readers::colDoor), Readers::picDoorClosed);
    EXPECT_EQ(states.At(partial, Readers::colExitButton), Readers::picExitOpen);

    const int unknown = RowOf(*window, 7);
    EXPECT_EQ(states.At(unknown, 0), CommandCellStates::Unknown);
    EXPECT_EQ(states.At(unknown, 1), CommandCellStates::Unknown);
    EXPECT_EQ(Cell(*window, unknown, Readers::colLabel), "Local");
    Select(*window, 7);
    EXPECT_FALSE(window->GroupBox_Commande->isEnabled());
    EXPECT_EQ(window->SelectedLabel->text(), "");
    window->Button_Valide_Commande->click(); // refused on an unknown reader
    EXPECT_EQ(window->CommandedNumber(), -1);
    Select(*window, 5);
    EXPECT_TRUE(window->GroupBox_Commande->isEnabled());
    EXPECT_EQ(window->SelectedLabel->text(), "Entree");
}

TEST_F(ReaderWindowTest, AnUnknownFirstReaderIsRedAndDisablesTheBox) {
    AddController(1, "Hall", 0);
    LinkOn();
    AddReader(3, "Porte");
    controllers_.answers[0].SetStates(ocReaders, ReaderStates({{3, 0}}));
    auto window = OpenAnswered();
    EXPECT_EQ(window->States().At(0, 0), CommandCellStates::Unknown);
    EXPECT_TRUE(window->Grid->isEnabled());
    EXPECT_FALSE(window->GroupBox_Commande->isEnabled());
    EXPECT_FALSE(window->SpeedButton_Rafraichir->isVisibleTo(window.get()));
    EXPECT_EQ(window->SelectedLabel->text(), "");
}

TEST_F(ReaderWindowTest, OpeningTheAccessChangesNoCellAndWritesNothing) {
    TwoControllers();
    auto window = OpenAnswered();
    Select(*window, 130);
    const int row = RowOf(*window, 130);
    std::vector<quint8> before;
    for (int column = 0; column < 6; ++column)
        before.push_back(window->States().At(row, column));
    window->RadioOpen->setChecked(true);
    window->Button_Valide_Commande->click();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(controllers_.answers[1].Heads().last(), Bytes({0x08, 0x02, 2, 0, 0, 2}));
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(window->States().At(row, column), before[column]) << column;
    EXPECT_EQ(Validity(130), "E");
    EXPECT_EQ(Status(*window), QString::fromUtf8("commande exécutée"));
    EXPECT_EQ(JournalParameters(87), QStringList{"Quai"});
    EXPECT_TRUE(window->GroupBox_Commande->isEnabled());
}

struct ModeCommand {
    int choice; // 0 Contrôler, 1 Libérer, 2 Bloquer
    int byte3;
    int picture;
    int action;
};

class ReaderModeTest : public ReaderWindowTest,
                       public ::testing::WithParamInterface<ModeCommand> {};

TEST_P(ReaderModeTest, AnAcknowledgedModeShowsItsPictureWithoutWriting) {
    const ModeCommand& c = GetParam();
    languageOffset_ = 1000;
    TwoControllers();
    auto window = OpenAnswered();
    Select(*window, 5);
    QRadioButton* radios[] = {window->RadioControlled, window->RadioFree, window->RadioBlocked};
    radios[c.choice]->setChecked(true);
    window->Button_Valide_Commande->click();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(controllers_.answers[0].Heads().last(), Bytes({0x08, 0x02, 3, c.byte3, 0, 5}));
    EXPECT_EQ(window->States().At(RowOf(*window, 5), Readers::colMode), c.picture);
    EXPECT_EQ(Validity(5), "O");
    EXPECT_EQ(JournalParameters(1000 + c.action), QStringList{"Entree"});
}

INSTANTIATE_TEST_SUITE_P(Modes, ReaderModeTest,
                         ::testing::Values(ModeCommand{0, 1, Readers::picControlled, 103},
                                           ModeCommand{1, 2, Readers::picFree, 104},
                                           ModeCommand{2, 3, Readers::picBlocked, 105}));

TEST_F(ReaderWindowTest, ExcludingWritesTheLetterAndShowsItsPicture) {
    TwoControllers();
    auto window = OpenAnswered();
    Select(*window, 5);
    window->RadioExclude->setChecked(true);
    window->Button_Valide_Commande->click();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(controllers_.answers[0].Heads().last(), Bytes({0x08, 0x02, 1, 'E', 0, 5}));
    EXPECT_EQ(Validity(5), "E");
    EXPECT_EQ(window->States().At(RowOf(*window, 5), Readers::colValidity), Readers::picExcluded);
    EXPECT_EQ(JournalParameters(102), QStringList{"Entree"});
}

TEST_F(ReaderWindowTest, ARefreshFillsOnlyTheRowsOfTheControllersThatAnswer) {
    TwoControllers();
    controllers_.answers[0].SetStates(ocReaders, ReaderStates({}));
    controllers_.answers[1].SetStates(ocReaders, ReaderStates({}));
    auto window = OpenAnswered();
    const int first = RowOf(*window, 5);
    const int second = RowOf(*window, 130);
    EXPECT_EQ(window->States().At(second, Readers::colValidity), Readers::picValid);

    controllers_.answers[0].SetStates(ocReaders, ReaderStates({{5, 0x4B}})); // now excluded
    controllers_.answers[1].SetStates(ocReaders, ReaderStates({{2, 0x4B}}));
    controllers_.answers[1].Fail(ocReaders);
    window->SpeedButton_RafraichirClick();
    EXPECT_FALSE(window->GroupBox_Commande->isEnabled());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(window->States().At(first, Readers::colValidity), Readers::picExcluded);
    EXPECT_EQ(window->States().At(second, Readers::colValidity), Readers::picValid);
    EXPECT_EQ(Status(*window), QString::fromUtf8("commande exécutée"));
}

TEST_F(ReaderWindowTest, TheHintNamesTheReadersPlace) {
    EXPECT_EQ(Readers::ReaderPlace(37), "Centrale 1, Bus 3, Adresse 2, Lecteur 2");
    EXPECT_EQ(Readers::ReaderPlace(130), "Centrale 3, Bus 1, Adresse 1, Lecteur 1");
    AddController(1, "Hall", 0);
    LinkOn();
    AddReader(37, "Porte");
    auto window = OpenAnswered();
    Select(*window, 37);
    EXPECT_EQ(window->Grid->toolTip(), "Centrale 1, Bus 3, Adresse 2, Lecteur 2");
}

TEST_F(ReaderWindowTest, ARefusedCommandLeavesTheWindowDisabled) {
    TwoControllers();
    auto window = OpenAnswered();
    controllers_.answers[1].Refuse(ocReaders);
    Select(*window, 130);
    window->RadioValidate->setChecked(true);
    window->Button_Valide_Commande->click();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_FALSE(window->GroupBox_Commande->isEnabled());
    EXPECT_FALSE(window->Grid->isEnabled());
    EXPECT_FALSE(window->SpeedButton_Rafraichir->isVisibleTo(window.get()));
    EXPECT_NE(Status(*window), QString::fromUtf8("commande exécutée"));
    EXPECT_EQ(Validity(130), "E");
    EXPECT_EQ(window->CommandedNumber(), -1);
    EXPECT_EQ(JournalParameters(101), QStringList{"Quai"});
}

TEST_F(ReaderWindowTest, TheListFollowsTheOperatorsSectors) {
    AddController(1, "Hall", 0);
    LinkOn();
    AddReader(1, "Dedans", "O", 2);
    AddReader(2, "A cheval", "O", 3);
    AddReader(3, "Dehors", "O", 4);
    AddReader(4, "Hors service", "N", 2);
    LogIn(2, 2 | 8);
    auto window = OpenAnswered();
    EXPECT_EQ(window->Grid->rowCount(), 1);
    EXPECT_EQ(Cell(*window, 0, Readers::colLabel), "Dedans");

    LogIn(1, 0);
    auto all = Open<Readers>();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(all->Grid->rowCount(), 3);
    EXPECT_EQ(all->States().Rows(), 3);
}

TEST_F(ReaderWindowTest, ReadersWithoutATargetAreListedButNotQueried) {
    AddController(1, "Hall", 0);
    LinkOn("NNNNNNNNNN");
    AddReader(1, "Porte");
    auto window = Open<Readers>();
    EXPECT_EQ(Cell(*window, 0, Readers::colLabel), "Porte");
    EXPECT_TRUE(NothingSent());
    EXPECT_FALSE(window->GroupBox_Commande->isEnabled());
    EXPECT_FALSE(window->Grid->isEnabled());
}

} // namespace
