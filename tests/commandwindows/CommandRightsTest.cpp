// The right to command: a command window sends its commands only for an operator who holds
// RightModify on the window's key; with RightConsult alone it opens, asks and shows the states,
// its command controls disabled, and the controllers receive no command.
#include "common/commands/TCommandFrame.h"
#include "tests/commandwindows/CommandWindowFixture.h"
#include "workstation/commands/CommandWindows.h"
#include "workstation/commands/TForm_Cde_Crise.h"
#include "workstation/commands/TForm_Cde_Lecteurs.h"
#include "workstation/commands/TForm_Cde_Usine.h"
#include "workstation/core/HomeWindowFactory.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

using namespace tess;
using tess::test::Bytes;
using tess::test::CommandWindowFixture;
using Readers = tess::TForm_Cde_Lecteurs;

namespace {

constexpr qint32 Operator = 5;

class CommandRightsTest : public CommandWindowFixture {
protected:
    void OneController() {
        AddController(1, "Hall", 0);
        LinkOn();
    }
};

// The reader window, as an operator with consult only found it: the door stayed shut.
TEST_F(CommandRightsTest, TheReaderWindowOpensADoorOnlyWithTheRightToModify) {
    OneController();
    AddReader(5, "Entree");
    controllers_.answers[0].SetStates(ocReaders, QByteArray(64, char(0x2B)));
    context_.rightKey = QStringLiteral("command_accessPoint");
    const struct {
        qint32 rights;
        bool commands;
    } cases[] = {{RightConsult, false}, {RightConsult | RightModify, true}};
    qint32 id = Operator;
    for (const auto& c : cases) {
        LogIn(id++, -1, context_.rightKey, c.rights);
        const qsizetype before = controllers_.answers[0].Heads().size();
        auto window = Open<Readers>();
        ASSERT_TRUE(WaitForEnd()) << c.rights;
        // The states are asked and shown whatever the right.
        ASSERT_EQ(controllers_.answers[0].Heads().size(), before + 1);
        EXPECT_EQ(controllers_.answers[0].Heads().last(), TCommandFrame::ReaderQuery());
        EXPECT_EQ(Status(*window), QString::fromUtf8("commande exécutée"));
        EXPECT_TRUE(window->Grid->isEnabled());
        Select(*window, 5);
        EXPECT_EQ(window->SelectedLabel->text(), "Entree");
        EXPECT_EQ(window->GroupBox_Commande->isEnabled(), c.commands) << c.rights;
        EXPECT_EQ(window->Button_Valide_Commande->isEnabled(), c.commands) << c.rights;
        window->RadioOpen->setChecked(true);
        window->Button_Valide_Commande->click();
        if (c.commands) {
            ASSERT_TRUE(WaitForEnd());
            ASSERT_EQ(controllers_.answers[0].Heads().size(), before + 2);
            EXPECT_NE(controllers_.answers[0].Heads().last(), TCommandFrame::ReaderQuery());
            EXPECT_EQ(JournalParameters(87), QStringList{"Entree"});
        } else {
            QTest::qWait(100);
            EXPECT_EQ(controllers_.answers[0].Heads().size(), before + 1) << c.rights;
            EXPECT_EQ(window->CommandedNumber(), -1);
            EXPECT_TRUE(JournalParameters(87).isEmpty());
        }
    }
}

// The crisis window: the mode is shown; activating it needs the right to modify.
TEST_F(CommandRightsTest, TheCrisisModeIsShownToAConsultingOperatorButNotSwitched) {
    OneController();
    context_.rightKey = QStringLiteral("command_crysisManagement");
    LogIn(Operator, -1, context_.rightKey, RightConsult);
    controllers_.answers[0].SetStates(ocCrisis, QByteArray(1, 'O'));
    auto window = Open<TForm_Cde_Crise>();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(window->Label_Cde_Gestion_Crise->text(), "Gestion de crise en cours");
    EXPECT_FALSE(window->Button_Valide_Commande->isEnabled());
    EXPECT_FALSE(window->RadioGroup_Select_Cmde->isEnabled());
    window->Button_Valide_Commande->click();
    EXPECT_EQ(controllers_.answers[0].Heads(), QList<QByteArray>{TCommandFrame::CrisisQuery()});

    LogIn(Operator + 1, -1, context_.rightKey, RightConsult | RightModify);
    auto allowed = Open<TForm_Cde_Crise>();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(allowed->Button_Valide_Commande->isEnabled());
    allowed->RadioDeactivate->setChecked(true);
    allowed->Button_Valide_Commande->click();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(controllers_.answers[0].Heads().last(), Bytes({0x08, 0x0E, 1, 'N', 0, 0}));
}

// The factory commands of the equipment window's controller: no choice and no sending for an
// operator who may only consult the equipment.
TEST_F(CommandRightsTest, TheFactoryCommandsStayDisabledWithoutTheRightToModify) {
    OneController();
    context_.rightKey = QStringLiteral("connection_equipment");
    LogIn(Operator, -1, context_.rightKey, RightConsult);
    TForm_Cde_Usine window(nullptr, session_.get(), context_, 1);
    EXPECT_FALSE(window.GroupBox_Commandes->isEnabled());
    sink_.ScriptAnswer(MessageAnswer::Yes);
    window.RadioButton_Raz->click();
    EXPECT_FALSE(window.Button_Valide_Commande->isEnabled());
    window.Button_Valide_Commande->click();
    EXPECT_TRUE(NothingSent());
}

// Each window the home window opens checks the right to modify on its own key.
TEST_F(CommandRightsTest, EachRegisteredWindowAsksForTheRightToModifyItsOwnKey) {
    OneController();
    QStringList asked;
    context_.hasRight = [&asked](const Session*, const QString& key, qint32 mask) {
        if (mask == RightModify)
            asked << key;
        return false;
    };
    HomeWindowFactory factory;
    RegisterCommandWindows(factory, context_);
    const struct {
        const char* name;
        const char* key;
    } windows[] = {
        {"connection_time", "connection_time"},
        {"command_accessPoint", "command_accessPoint"},
        {"command_APBAreas", "command_APBAreas"},
        {"command_users", "command_users"},
        {"command_crysisManagement", "command_crysisManagement"},
        {"command_families", "command_families"},
        {"command_elevatorGroups", "command_elevatorGroups"},
        {"TForm_Cde_Usine", "connection_equipment"},
    };
    for (const auto& w : windows) {
        asked.clear();
        std::unique_ptr<QWidget> window(
            factory.Create(QString::fromLatin1(w.name), nullptr, session_.get(), 1));
        ASSERT_TRUE(window) << w.name;
        EXPECT_FALSE(asked.isEmpty()) << w.name;
        for (const QString& key : asked)
            EXPECT_EQ(key, QString::fromLatin1(w.key)) << w.name;
        WaitForEnd();
    }
}

} // namespace

namespace {

// The built-in operator types keep every command they could give: each holds the right to
// modify every command key it may open.
TEST_F(CommandRightsTest, TheBuiltInTypesMayCommandWhereverTheyMayOpen) {
    const char* keys[] = {
        "connection_time",          "command_accessPoint",
        "command_APBAreas",         "command_users",
        "command_crysisManagement", "command_readerGroups",
        "command_families",         "command_areas",
        "command_userSchedule",     "command_automationScheduler",
        "command_closedDays",       "command_outputGroups",
        "command_elevatorGroups",   "connection_equipment",
    };
    for (qint32 type = 1; type <= 3; ++type) {
        LogIn(10 + type, -1);
        session_->OperatorRecord().Type = type;
        for (const char* key : keys) {
            context_.rightKey = QString::fromLatin1(key);
            if (context_.HasRight(session_.get(), context_.rightKey, RightConsult))
                EXPECT_TRUE(context_.MayCommand(session_.get())) << type << " " << key;
        }
    }
}

} // namespace
