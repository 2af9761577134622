// The crisis mode window and the factory commands of one controller against simulated
// controllers: the mode asked of the first target and switched in every target; a factory
// command confirmed twice, sent to its controller alone and journalled with its number.
#include "common/commands/TCommandFrame.h"
#include "tests/commandwindows/CommandWindowFixture.h"
#include "workstation/commands/TForm_Cde_Crise.h"
#include "workstation/commands/TForm_Cde_Usine.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace tess;
using tess::test::Bytes;
using tess::test::CommandWindowFixture;

namespace {

// Drives the crisis window and the factory window through their widgets and checks the bytes each
// simulator received, the labels and the journal rows. Controllers, link row and simulated answers
// are set up before a crisis window opens, because it queries its first target on opening.
// Scripted answers to questions are queued before the click that raises them. After a click that
// sends, a test waits for the end message before it reads results. Controller 1 is on simulator 0
// and controller 2 on simulator 1, so answers[i] belongs to controller i + 1.
class CrisisFactoryWindowTest : public CommandWindowFixture {
protected:
    // The default link letters make both controllers targets. A crisis command therefore reaches
    // both, while the query goes to controller 1 alone.
    void TwoControllers() {
        AddController(1, "Hall", 0);
        AddController(2, "Parking", 1);
        LinkOn();
    }

    // The mode letter is scripted first, since the query leaves as the window opens. The wait uses
    // up the query's end message, so the next WaitForEnd in a test belongs to the command.
    std::unique_ptr<TForm_Cde_Crise> OpenCrisis(char mode) {
        controllers_.answers[0].SetStates(ocCrisis, QByteArray(1, mode));
        auto window = Open<TForm_Cde_Crise>();
        EXPECT_TRUE(WaitForEnd());
        return window;
    }
    // Open<>() passes three arguments and this constructor needs a fourth, so the event filter is
    // installed by hand; without it WaitForEnd would not count this window's end messages.
    std::unique_ptr<TForm_Cde_Usine> OpenFactory(int controller) {
        auto window =
            std::make_unique<TForm_Cde_Usine>(nullptr, session_.get(), context_, controller);
        window->installEventFilter(&ends_);
        return window;
    }

    static QString Label(const GridlessCommandWindow& window) {
        return window.Label_Cde_Gestion_Crise->text();
    }
    static QColor LabelColour(const GridlessCommandWindow& window) {
        return window.Label_Cde_Gestion_Crise->palette().color(QPalette::WindowText);
    }
    static QString WindowStatus(const GridlessCommandWindow& window) {
        return window.FrameExploitation->Edit_Attente_Trans->text();
    }
    static QColor WindowStatusColour(const GridlessCommandWindow& window) {
        return window.FrameExploitation->Edit_Attente_Trans->palette().color(QPalette::Text);
    }
    // Tests each button by itself, so one choice left checked after a cancelled or finished
    // command is enough to fail.
    static bool NoneChosen(const TForm_Cde_Usine& window) {
        return !window.RadioButton_Relancer->isChecked() && !window.RadioButton_Raz->isChecked() &&
               !window.RadioButton_Historique->isChecked();
    }
};

// --- crisis mode

TEST_F(CrisisFactoryWindowTest, TheModeIsAskedOfTheFirstTarget) {
    TwoControllers();
    auto window = OpenCrisis('O');
    // Comparing the whole list also proves that the query was sent once.
    EXPECT_EQ(controllers_.answers[0].Heads(), QList<QByteArray>{TCommandFrame::CrisisQuery()});
    EXPECT_TRUE(controllers_.answers[1].Heads().isEmpty());
    EXPECT_EQ(Label(*window), "Gestion de crise en cours");
    EXPECT_EQ(LabelColour(*window), QColor(Qt::red));
    EXPECT_EQ(WindowStatus(*window), QString::fromUtf8("commande exécutée"));
    EXPECT_TRUE(window->Button_Valide_Commande->isEnabled());

    auto normal = OpenCrisis('N');
    EXPECT_EQ(Label(*normal), "Fonctionnement normal");
    EXPECT_EQ(LabelColour(*normal), normal->palette().color(QPalette::Highlight));
    // A letter other than 'O' or 'N' blanks the label but still enables the button: an answer is
    // what the button needs, not a known mode.
    auto other = OpenCrisis('X');
    EXPECT_EQ(Label(*other), "");
    EXPECT_TRUE(other->Button_Valide_Commande->isEnabled());
}

TEST_F(CrisisFactoryWindowTest, AnUnknownModeAllowsNoCommand) {
    AddController(1, "Hall", 0);
    // No controller is a target with these letters, so nothing is sent and the queried number
    // stays 0.
    LinkOn("NNNNNNNNNN");
    auto none = Open<TForm_Cde_Crise>();
    EXPECT_TRUE(NothingSent());
    EXPECT_EQ(none->QueriedController(), 0);
    EXPECT_FALSE(none->Button_Valide_Commande->isEnabled());

    LinkOn();
    // Here a target exists but its query fails. The end message still arrives, and unlike the 'X'
    // answer above it leaves the button disabled.
    controllers_.answers[0].Fail(ocCrisis);
    auto refused = Open<TForm_Cde_Crise>();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Label(*refused), "");
    EXPECT_FALSE(refused->Button_Valide_Commande->isEnabled());
}

TEST_F(CrisisFactoryWindowTest, ADeactivationAcknowledgedByBothTargets) {
    TwoControllers();
    auto window = OpenCrisis('O');
    window->RadioDeactivate->setChecked(true);
    window->Button_Valide_Commande->click();
    // Checked before any wait: the click itself locks the controls, so a second command cannot
    // start while the first is running.
    EXPECT_FALSE(window->Button_Valide_Commande->isEnabled());
    EXPECT_FALSE(window->RadioGroup_Select_Cmde->isEnabled());
    ASSERT_TRUE(WaitForEnd());
    // last() is needed because controller 1 received the query before the command. Byte 3 carries
    // the wanted mode, 'N' for normal.
    for (int i : {0, 1})
        EXPECT_EQ(controllers_.answers[i].Heads().last(), Bytes({0x08, 0x0E, 1, 'N', 0, 0}));
    EXPECT_EQ(Label(*window), "Fonctionnement normal");
    EXPECT_EQ(LabelColour(*window), window->palette().color(QPalette::Highlight));
    EXPECT_EQ(WindowStatus(*window), QString::fromUtf8("commande exécutée"));
    // One row with an empty parameter, which differs from an empty list: the command is journalled
    // but names no entity.
    EXPECT_EQ(JournalParameters(108), QStringList{""});
    EXPECT_TRUE(window->Button_Valide_Commande->isEnabled());
    EXPECT_FALSE(window->CommandSent());
}

TEST_F(CrisisFactoryWindowTest, AnActivationRefusedByOneTarget) {
    // The offset is added to the journal action: activation is 86, so its row is looked for under
    // 1086.
    languageOffset_ = 1000;
    TwoControllers();
    auto window = OpenCrisis('N');
    // Controller 2 is not queried on opening, so this refusal only touches the command.
    controllers_.answers[1].Refuse(ocCrisis);
    window->RadioActivate->setChecked(true);
    window->Button_Valide_Commande->click();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(controllers_.answers[0].Heads().last(), Bytes({0x08, 0x0E, 1, 'O', 0, 0}));
    EXPECT_EQ(WindowStatus(*window), "Erreur acquit commande");
    EXPECT_EQ(WindowStatusColour(*window), QColor(255, 0, 0));
    // Controller 1 was sent the activation, yet the label keeps the old mode, because one refusal
    // is enough to leave it unchanged.
    EXPECT_EQ(Label(*window), "Fonctionnement normal");
    // The journal row is written even though the command was refused.
    EXPECT_EQ(JournalParameters(1086).size(), 1);
    EXPECT_TRUE(window->Button_Valide_Commande->isEnabled());
    EXPECT_TRUE(window->RadioGroup_Select_Cmde->isEnabled());
}

// --- factory commands

TEST_F(CrisisFactoryWindowTest, TheFactoryWindowNamesItsControllerAndAsksNothing) {
    TwoControllers();
    // Only controllers 1 and 2 exist; the caption is built from the number given, without needing
    // such a controller.
    auto window = OpenFactory(3);
    EXPECT_EQ(Label(*window), QString::fromUtf8("Centrale n°3"));
    EXPECT_EQ(LabelColour(*window), QColor(Qt::red));
    EXPECT_TRUE(NoneChosen(*window));
    EXPECT_FALSE(window->Button_Valide_Commande->isEnabled());
    EXPECT_TRUE(NothingSent());
}

TEST_F(CrisisFactoryWindowTest, NoAtTheFirstQuestionClearsThatChoice) {
    TwoControllers();
    auto window = OpenFactory(2);
    // The question is raised inside the click, so its answer must be queued beforehand.
    sink_.ScriptAnswer(MessageAnswer::No);
    window->RadioButton_Raz->click();
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Question);
    EXPECT_EQ(sink_.Messages()[0].buttons, MessageButtons::YesNo);
    EXPECT_TRUE(sink_.Messages()[0].text.startsWith(
        QString::fromUtf8("Attention, voulez-vous effacer tout le paramétrage")));
    EXPECT_TRUE(NoneChosen(*window));
    EXPECT_FALSE(window->Button_Valide_Commande->isEnabled());
}

TEST_F(CrisisFactoryWindowTest, YesTwiceSendsTheEraseToThatControllerAlone) {
    TwoControllers();
    auto window = OpenFactory(2);
    // First of two confirmations: this Yes only enables the button, and the second, queued below,
    // lets the command go.
    sink_.ScriptAnswer(MessageAnswer::Yes);
    window->RadioButton_Raz->click();
    EXPECT_TRUE(window->Button_Valide_Commande->isEnabled());
    sink_.ScriptAnswer(MessageAnswer::Yes);
    window->Button_Valide_Commande->click();
    EXPECT_FALSE(window->GroupBox_Commandes->isEnabled());
    EXPECT_FALSE(window->Button_Valide_Commande->isEnabled());
    ASSERT_TRUE(WaitForEnd());
    // Byte 2 tells the factory commands apart, 1 for this erase and 4 for the restart tested
    // further down. The controller number is not in the frame; it only decides which controller
    // receives it.
    EXPECT_EQ(controllers_.answers[1].Heads(), QList<QByteArray>{Bytes({0x08, 0x10, 1, 0, 0, 0})});
    EXPECT_TRUE(controllers_.answers[0].Heads().isEmpty());
    EXPECT_EQ(sink_.Messages().back().text,
              QString::fromUtf8("Confirmer la suppression du paramétrage et de l'historique ? "
                                "Relancer la centrale pour finaliser la commande."));
    EXPECT_EQ(JournalParameters(117), QStringList{"2"});
    EXPECT_EQ(WindowStatus(*window), QString::fromUtf8("commande exécutée"));
    // An acknowledgement brings the window back to its opening state, so another command needs a
    // new choice and both confirmations again.
    EXPECT_TRUE(window->GroupBox_Commandes->isEnabled());
    EXPECT_TRUE(NoneChosen(*window));
    EXPECT_FALSE(window->Button_Valide_Commande->isEnabled());
}

TEST_F(CrisisFactoryWindowTest, NoAtTheSecondQuestionSendsNothingAndClearsEveryChoice) {
    TwoControllers();
    auto window = OpenFactory(1);
    sink_.ScriptAnswer(MessageAnswer::Yes);
    window->RadioButton_Historique->click();
    // The first Yes has enabled the button; this No cancels before sending and before journalling,
    // and also clears the choice already accepted.
    sink_.ScriptAnswer(MessageAnswer::No);
    window->Button_Valide_Commande->click();
    EXPECT_TRUE(NothingSent());
    EXPECT_TRUE(NoneChosen(*window));
    EXPECT_TRUE(JournalParameters(135).isEmpty());
    EXPECT_TRUE(window->GroupBox_Commandes->isEnabled());
}

TEST_F(CrisisFactoryWindowTest, ARestartInSpanishAndAControllerThatDoesNotAcknowledge) {
    languageOffset_ = 1000;
    TwoControllers();
    controllers_.answers[0].Refuse(ocFactory);
    auto window = OpenFactory(1);
    sink_.ScriptAnswer(MessageAnswer::Yes);
    window->RadioButton_Relancer->click();
    sink_.ScriptAnswer(MessageAnswer::Yes);
    window->Button_Valide_Commande->click();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(controllers_.answers[0].Heads(), QList<QByteArray>{Bytes({0x08, 0x10, 4, 0, 0, 0})});
    // Restart is action 90, plus the offset of 1000. The row exists although the controller
    // refused.
    EXPECT_EQ(JournalParameters(1090), QStringList{"1"});
    // Without "ACK" only closing remains.
    EXPECT_NE(WindowStatus(*window), QString::fromUtf8("commande exécutée"));
    // Unlike the crisis window, which unlocks after a refusal, this one stays locked.
    EXPECT_FALSE(window->GroupBox_Commandes->isEnabled());
    EXPECT_FALSE(window->Button_Valide_Commande->isEnabled());
}

TEST_F(CrisisFactoryWindowTest, AControllerNumberOutsideTheSiteSendsNothing) {
    TwoControllers();
    // Number 0 still lets the user choose and confirm twice; the command stops only at sending,
    // and no journal row is written.
    auto window = OpenFactory(0);
    sink_.ScriptAnswer(MessageAnswer::Yes);
    window->RadioButton_Relancer->click();
    sink_.ScriptAnswer(MessageAnswer::Yes);
    window->Button_Valide_Commande->click();
    EXPECT_TRUE(NothingSent());
    EXPECT_TRUE(JournalParameters(90).isEmpty());
}

} // namespace
