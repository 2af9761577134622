// The centralisation control window against a loopback stand-in of the service's command port,
// and its settings on a real site database.
#include "common/platform/MessageSink.h"
#include "common/platform/WindowMessages.h"
#include "tests/simulators/CommandPortStandIn.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "workstation/events/TForm_Cde_Centralisation.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace tess {
namespace {

using test::WaitUntil;

// Counts the WM_CENTRALISATION_DONE it receives, as the home window would handle them.
class Owner : public QWidget {
public:
    int done = 0;
    bool event(QEvent* event) override {
        // Returning true marks the message as handled; other events go to QWidget, so the widget
        // still behaves normally.
        if (WindowMessageEvent::MessageOf(event) == WM_CENTRALISATION_DONE) {
            ++done;
            return true;
        }
        return QWidget::event(event);
    }
};

class CentralisationControlTest : public ::testing::Test {
protected:
    // Builds a window on the fixture's owner, sink, database and recorded processes. Command 0
    // gives the window the tests show and poll with; a letter such as 'R' gives the hidden
    // one-command run. The callbacks capture the fixture, so the window must be gone before it;
    // the tests keep it in a local for that reason.
    std::unique_ptr<TForm_Cde_Centralisation> Make(char command, quint16 port, int tickMs = 20) {
        WorkspaceProcesses processes;
        processes.serviceInstalled = [] { return true; };
        processes.endNotificationProgram = [this] { events_ << "end"; };
        processes.startNotificationProgram = [this] { events_ << "start"; };
        auto window = std::make_unique<TForm_Cde_Centralisation>(
            &owner_, command, sink_, [this] { return db_.Connection(); }, processes, port);
        // A short tick keeps the tests quick; tests that must act before the first tick pass a
        // longer one.
        window->Client().SetTickInterval(tickMs);
        return window;
    }

    Owner owner_;
    RecordingMessageSink sink_;
    test::TempSiteDatabase db_;
    test::CommandPortStandIn standIn_;
    QStringList events_;
};

TEST_F(CentralisationControlTest, ShownWindowPollsTheStatusEveryTenTicksAndShowsIt) {
    ASSERT_TRUE(db_.Create(0));
    // Controller 3 is the one controller with a row, which is what decides whether its check box
    // is shown below.
    ASSERT_TRUE(db_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (3, 'Hall')"));
    // Controller 5 held by a hold on its claims (wrong site codes from its address).
    standIn_.status = QByteArray("C") + "NNA" + "C" + "R" + QByteArray(5, 'N');
    // The block is the echoed "C" followed by one letter for each of the ten controllers, so
    // controller n is byte n: byte 3 is "A" (connection lost), byte 4 "C" (connected), byte 5 "R"
    // (held), and "N" means disconnected. The label arrays start at 0, so controller 3 is index 2.
    auto window = Make(0, standIn_.Port());
    window->show();
    // Two commands prove that the window repeats its question; more may have arrived by the time
    // of the check, hence left(2).
    ASSERT_TRUE(WaitUntil([&] { return standIn_.Received().size() >= 2; }));
    EXPECT_EQ(standIn_.Received().left(2), QByteArray("CC"));
    EXPECT_EQ(window->Label_Etat_Serveur->text(), "Serveur état marche");
    EXPECT_EQ(window->Label_Selection_Centrale[2]->toolTip(), "Centrale 3 perte de connexion");
    EXPECT_EQ(window->Label_Selection_Centrale[3]->toolTip(), "Centrale 4 connectée");
    EXPECT_EQ(window->Label_Selection_Centrale[4]->toolTip(), "Centrale 5 retenue");
    EXPECT_EQ(window->Label_Selection_Centrale[0]->toolTip(), "Centrale 1 déconnectée");
    EXPECT_EQ(window->Label_Selection_Centrale[2]->text(), "n° 3 : Hall");
    EXPECT_FALSE(window->CheckBox_Selection_Centrale[2]->isHidden());
    EXPECT_TRUE(window->CheckBox_Selection_Centrale[0]->isHidden());
    EXPECT_EQ(owner_.done, 0);
    EXPECT_TRUE(sink_.Texts().isEmpty());
}

TEST_F(CentralisationControlTest, AStatusBlockSplitByTheNetworkIsShownWhole) {
    ASSERT_TRUE(db_.Create(0));
    standIn_.status = QByteArray("C") + "NNA" + "C" + QByteArray(6, 'N');
    // The first piece is "CN" and the other nine bytes follow 20 ms later, well within the 300 ms
    // tick.
    standIn_.splitAt = 2;
    standIn_.splitDelayMs = 20;
    auto window = Make(0, standIn_.Port(), 300);
    window->show();
    ASSERT_TRUE(
        WaitUntil([&] { return window->Label_Etat_Serveur->text() != "Serveur état inconnu"; }));
    // The label must not change on the first two bytes alone, so once it has changed the client
    // holds all eleven.
    EXPECT_EQ(window->Client().Answer(), standIn_.status);
    EXPECT_EQ(window->Label_Etat_Serveur->text(), "Serveur état marche");
    EXPECT_EQ(window->Label_Selection_Centrale[2]->toolTip(), "Centrale 3 perte de connexion");
    EXPECT_EQ(window->Label_Selection_Centrale[3]->toolTip(), "Centrale 4 connectée");
    EXPECT_TRUE(sink_.Texts().isEmpty());
}

// The owner's counter runs on through the three phases, so 1, 2 and 3 also prove that no phase
// reports twice. The inner scopes destroy each window before the next phase starts.
TEST_F(CentralisationControlTest, HiddenReloadReportsDoneOnAnswerOnSilenceAndOnRefusal) {
    {
        auto window = Make('R', standIn_.Port());
        ASSERT_TRUE(WaitUntil([&] { return owner_.done == 1; }));
        EXPECT_TRUE(sink_.Texts().isEmpty());
        QTest::qWait(100);
        EXPECT_EQ(standIn_.Received(), QByteArray("R")); // one command, no polling
    }
    standIn_.silent = true;
    {
        auto window = Make('R', standIn_.Port());
        ASSERT_TRUE(WaitUntil([&] { return owner_.done == 2; }));
        EXPECT_EQ(sink_.Texts(), QStringList({"Erreur connexion service Tessaline"}));
    }
    // Listening on port 0 obtains a free port, and destroying the probe releases it, so nothing
    // listens there when the window connects.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    // An "A" is told too when the connection fails.
    auto window = Make('A', closedPort);
    ASSERT_TRUE(WaitUntil([&] { return owner_.done == 3; }));
    // Leaves time for a second report, which would raise the counter to 4.
    QTest::qWait(100);
    EXPECT_EQ(owner_.done, 3);
    EXPECT_EQ(window->Client().GetState(), CentralisationCommandClient::State::NotConnected);
    EXPECT_TRUE(events_.isEmpty());
}

TEST_F(CentralisationControlTest, TheSwitchSavesTheSettingsAndSendsOnlyTheLastCommand) {
    ASSERT_TRUE(db_.Create(0));
    ASSERT_TRUE(db_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (1, 'A')"));
    ASSERT_TRUE(db_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (2, 'B')"));
    ASSERT_TRUE(db_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (3, 'C')"));
    // MONIT_CENT holds one letter per controller: here 1, 2, 3 and 10 are "O", but controller 10
    // has no row in CENTRALES and so its box stays unchecked.
    ASSERT_TRUE(
        db_.Exec("INSERT INTO CONNEXION (MONIT_CENT, MONIT_PORT) VALUES ('OOONNNNNNO', '10030')"));
    db_.Connection().commit();
    // With a 200 ms tick both clicks below come before anything has been sent.
    auto window = Make(0, standIn_.Port(), 200);
    window->show();
    // Letters 1 to 3 "O", controller 3 present, controller 10 absent.
    EXPECT_TRUE(window->CheckBox_Selection_Centrale[0]->isChecked());
    EXPECT_TRUE(window->CheckBox_Selection_Centrale[2]->isChecked());
    EXPECT_FALSE(window->CheckBox_Selection_Centrale[9]->isChecked());
    EXPECT_EQ(window->Edit_Port_Monitoring->text(), "10030");
    window->CheckBox_Selection_Centrale[2]->setChecked(false);
    // On and off again before the first tick: only "A" goes, in place of the first "C".
    window->AdvSmoothSlider_Cde_Serveur->click();
    window->AdvSmoothSlider_Cde_Serveur->click();
    EXPECT_EQ(events_, QStringList({"start", "end"}));
    // Saving rebuilds the letters from the boxes: controller 3 was just unchecked and controller
    // 10 was never checked, so "OOONNNNNNO" becomes "OONNNNNNNN".
    EXPECT_EQ(db_.Scalar("SELECT MONIT_CENT FROM CONNEXION").toString(), "OONNNNNNNN");
    EXPECT_EQ(db_.Scalar("SELECT MONIT_SERV FROM CONNEXION").toString(), "N");
    EXPECT_TRUE(window->Edit_Port_Monitoring->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return !standIn_.Received().isEmpty(); }));
    // Three more ticks of 200 ms, in which a command still waiting would reach the port.
    QTest::qWait(600);
    EXPECT_EQ(standIn_.Received(), QByteArray("A"));
}

} // namespace
} // namespace tess
