// The polling of the service's status block and what the window, its icon and its balloons say
// of it, against the stand-in of the service's command port.
#include "common/net/ListenerAccountCheck.h"
#include "notification/WindowPlacement.h"
#include "tests/notification/NotificationFixture.h"

#include <QGuiApplication>
#include <QScreen>

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace tess::test {
namespace {

const QByteArray Running = QByteArray("C") + "C" + QByteArray(9, 'D');

class NotificationPollingTest : public NotificationFixture {
protected:
    void SetUp() override {
        NotificationFixture::SetUp();
        CreateSite();
        AddControllers({1, 2, 3});
    }

    // The status blocks the stand-in gives, one per "C" in order; the last one repeats.
    void AnswerInTurn(QList<QByteArray> blocks) {
        standIn_.beforeAnswer = [this, blocks](char command) {
            if (command != 'C')
                return;
            standIn_.status = blocks.at(std::min<int>(answered_, blocks.size() - 1));
            ++answered_;
        };
    }

    QColor Colour(const QLabel* label) const {
        return label->palette().color(QPalette::WindowText);
    }

    int answered_ = 0;
};

TEST_F(NotificationPollingTest, TheBarCountsTenToOneBetweenAnswersAndTheFirstRequestGoesAtOnce) {
    standIn_.status = Running;
    TFormAccueil& window = Start(50);
    QList<int> values;
    QObject::connect(window.AdvSmoothProgressBar, &QProgressBar::valueChanged,
                     [&](int value) { values << value; });
    ASSERT_TRUE(WaitUntil([&] { return standIn_.Received().size() >= 3; }, 15000));
    // Between the first answer and the next request the bar went 10 down to 1, and again.
    ASSERT_GE(values.size(), 10);
    EXPECT_EQ(values.mid(0, 10), QList<int>({10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(standIn_.Received().left(3), QByteArray("CCC"));
    EXPECT_EQ(standIn_.Connections(), 1);
    EXPECT_EQ(window.AdvSmoothProgressBar->maximum(), 10);
}

TEST_F(NotificationPollingTest, RunningAlarmOnceAndStoppedShowAsTheBlocksSay) {
    QByteArray alarm = Running;
    alarm[2] = 'A';
    const QByteArray stopped = QByteArray("D") + QByteArray(10, 'D');
    AnswerInTurn({Running, alarm, alarm, Running, stopped});
    // Ticks long enough for the stand-in to answer within one on a loaded machine.
    TFormAccueil& window = Start(50);

    // Running: controller 1 connected, the others not; no balloon.
    ASSERT_TRUE(WaitUntil([&] { return tray_.Modifies().size() >= 2; }, 15000));
    EXPECT_EQ(tray_.Modifies().at(1).tip, "Tessaline, serveur état marche");
    EXPECT_EQ(tray_.Modifies().at(1).kind, NotificationTray::BalloonNone);
    EXPECT_EQ(tray_.Modifies().at(1).icon, window.ImageList1[1].cacheKey());
    EXPECT_EQ(window.Label_Selection_Centrale[0]->toolTip(), "Centrale 1 connectée");
    EXPECT_EQ(Colour(window.Label_Selection_Centrale[0]), QColor(Qt::darkGreen));
    EXPECT_EQ(window.Label_Selection_Centrale[1]->toolTip(), "Centrale 2 déconnectée");
    EXPECT_EQ(window.Label_Selection_Centrale[9]->toolTip(), "Centrale 10 déconnectée");
    EXPECT_EQ(window.GetIconState(), TFormAccueil::IconRunning);
    EXPECT_FALSE(window.AdvSmoothProgressBar->isHidden());

    // Controller 2 in alarm: the alarm state with one balloon, not repeated by the same block.
    ASSERT_TRUE(WaitUntil([&] { return tray_.Modifies().size() >= 3; }, 15000));
    EXPECT_EQ(window.Label_Selection_Centrale[1]->toolTip(), "Centrale 2 perte de connexion");
    EXPECT_EQ(Colour(window.Label_Selection_Centrale[1]), QColor(Qt::red));
    EXPECT_EQ(tray_.Modifies().at(2).tip, "Tessaline, perte connexion centrale(s)");
    EXPECT_EQ(tray_.Modifies().at(2).icon, window.ImageList1[2].cacheKey());
    EXPECT_EQ(window.GetIconState(), TFormAccueil::IconAlarm);

    // Back to running (no balloon), then a stopped server: neutral, no balloon.
    ASSERT_TRUE(WaitUntil([&] { return tray_.Modifies().size() >= 5; }, 15000));
    EXPECT_GE(answered_, 5);
    const auto modifies = tray_.Modifies();
    EXPECT_EQ(modifies.at(3).tip, "Tessaline, serveur état marche");
    EXPECT_EQ(modifies.at(4).tip, "Tessaline, serveur état arrêt");
    EXPECT_EQ(modifies.at(4).icon, window.ImageList1[0].cacheKey());
    EXPECT_EQ(tray_.Balloons(), QStringList({"Perte de connexion centrale(s)"}));
    EXPECT_EQ(window.GetIconState(), TFormAccueil::IconNeutral);
    EXPECT_TRUE(window.AdvSmoothProgressBar->isHidden());

    // Stopped blocks again change nothing, and the polling goes on.
    const int before = standIn_.Received().size();
    ASSERT_TRUE(WaitUntil([&] { return standIn_.Received().size() > before + 1; }, 15000));
    EXPECT_EQ(tray_.Modifies().size(), 5);
}

// A server that answers with its controller server off (the workstation's in-process server on
// a new site) is shown stopped from its first answer, as the control window shows it, and the
// polling goes on.
TEST_F(NotificationPollingTest, AFirstStoppedAnswerShowsTheStoppedState) {
    standIn_.status = QByteArray(11, 'D');
    TFormAccueil& window = Start(50);
    ASSERT_TRUE(WaitUntil([&] { return tray_.Modifies().size() >= 2; }, 15000));
    EXPECT_EQ(window.Label_Etat_Centralisation->text(), "Tessaline, serveur état arrêt");
    EXPECT_EQ(tray_.Modifies().at(1).tip, "Tessaline, serveur état arrêt");
    EXPECT_EQ(tray_.Modifies().at(1).kind, NotificationTray::BalloonNone);
    EXPECT_TRUE(tray_.Balloons().isEmpty());
    EXPECT_EQ(window.GetIconState(), TFormAccueil::IconNeutral);
    EXPECT_EQ(window.Label_Selection_Centrale[0]->toolTip(), "Centrale 1 déconnectée");
    // Later stopped blocks change nothing more.
    const int before = standIn_.Received().size();
    ASSERT_TRUE(WaitUntil([&] { return standIn_.Received().size() > before + 1; }, 15000));
    EXPECT_EQ(tray_.Modifies().size(), 2);
}

TEST_F(NotificationPollingTest, AnAnswerTooLateShowsTheErrorAndEndsThePolling) {
    standIn_.status = Running;
    int answers = 0;
    standIn_.beforeAnswer = [&](char) {
        // One answer in time; the next comes well after the tick, from a stopped server.
        standIn_.answerDelayMs = 400;
        if (++answers == 2)
            standIn_.status = QByteArray(11, 'D');
    };
    TFormAccueil& window = Start(50);
    ASSERT_TRUE(WaitUntil([&] { return tray_.Balloons().size() == 1; }, 15000));
    EXPECT_EQ(tray_.Balloons(), QStringList({"Erreur connexion serveur centralisation"}));
    EXPECT_EQ(window.Label_Etat_Centralisation->text(),
              "Tessaline, erreur connexion serveur centralisation");
    EXPECT_EQ(Colour(window.Label_Etat_Centralisation), QColor(Qt::red));
    EXPECT_EQ(tray_.Modifies().last().icon, window.ImageList1[2].cacheKey());
    EXPECT_EQ(window.GetIconState(), TFormAccueil::IconNeutral);
    EXPECT_TRUE(window.AdvSmoothProgressBar->isHidden());
    EXPECT_EQ(window.Client().GetState(), CentralisationCommandClient::State::NotConnected);

    // The late answer is not looked at, and the service is never asked again.
    ASSERT_TRUE(WaitUntil([&] { return answers == 2; }));
    QTest::qWait(500);
    EXPECT_EQ(standIn_.Received(), QByteArray("CC"));
    EXPECT_EQ(window.Client().Answer(), Running);
    EXPECT_EQ(tray_.Balloons().size(), 1);
    EXPECT_EQ(window.Label_Etat_Centralisation->text(),
              "Tessaline, erreur connexion serveur centralisation");
}

TEST_F(NotificationPollingTest, ARefusedConnectionShowsTheErrorAtOnce) {
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    TFormAccueil::Options options;
    options.dataFolder = data_.path();
    options.port = closedPort;
    window_ = std::make_unique<TFormAccueil>(tray_, options);
    window_->Client().SetTickInterval(10);
    window_->FormCreate();
    ASSERT_TRUE(WaitUntil([&] { return !tray_.Balloons().isEmpty(); }));
    QTest::qWait(100);
    EXPECT_EQ(tray_.Balloons(), QStringList({"Erreur connexion serveur centralisation"}));
    EXPECT_EQ(window_->Label_Etat_Centralisation->text(),
              "Tessaline, erreur connexion serveur centralisation");
    EXPECT_EQ(window_->Client().GetState(), CentralisationCommandClient::State::NotConnected);
}

// Another account listening on the service's port: no "C" goes out, its answer is never shown,
// the log the window shows names the account and the window says the service is not reached.
TEST_F(NotificationPollingTest, AnotherAccountsListenerIsToldAndNeverAsked) {
    struct StandInsBack {
        ~StandInsBack() { ListenerAccountCheck::SetForTests(std::nullopt); }
    } back;
    ListenerAccountCheck::SetForTests(4242, [](const QTcpSocket&) { return 65534U; });
    standIn_.status = Running;
    TFormAccueil& window = Start(10);
    ASSERT_TRUE(WaitUntil([&] { return !tray_.Balloons().isEmpty(); }));
    QTest::qWait(100);
    EXPECT_EQ(standIn_.Received(), QByteArray());
    EXPECT_EQ(tray_.Balloons(), QStringList({"Erreur connexion serveur centralisation"}));
    EXPECT_EQ(window.Client().GetState(), CentralisationCommandClient::State::NotConnected);
    QFile log(data_.path() + "/Tessaline.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(log.readAll()).trimmed().section('\t', 1);
    EXPECT_EQ(line, QString("Port %1 tenu par le compte nobody (65534), ni root ni le compte du "
                            "service : connexion fermée sans rien envoyer")
                        .arg(standIn_.Port()));
}

TEST_F(NotificationPollingTest, AnAnswerSplitByTheNetworkIsShownWhole) {
    QByteArray alarm = Running;
    alarm[3] = 'A';
    standIn_.status = alarm;
    standIn_.splitAt = 2;
    standIn_.splitDelayMs = 20;
    TFormAccueil& window = Start(300);
    ASSERT_TRUE(WaitUntil([&] { return tray_.Modifies().size() >= 2; }, 15000));
    EXPECT_EQ(window.Client().Answer(), alarm);
    EXPECT_EQ(window.Label_Selection_Centrale[0]->toolTip(), "Centrale 1 connectée");
    EXPECT_EQ(window.Label_Selection_Centrale[2]->toolTip(), "Centrale 3 perte de connexion");
    EXPECT_EQ(window.Label_Etat_Centralisation->text(), "Tessaline, perte connexion centrale(s)");
    EXPECT_EQ(tray_.Balloons(), QStringList({"Perte de connexion centrale(s)"}));
}

// The program's life beside the service: running, the service gone (error, no more polling,
// even once a service listens again), then started anew as the workstation does when it opens
// a site: connected again, and showing the controllers added meanwhile (read at the start).
TEST_F(NotificationPollingTest,
       AfterTheServiceWentAwayOnlyANewStartConnectsAndReadsTheControllers) {
    standIn_.status = Running;
    TFormAccueil& first = Start(50);
    ASSERT_TRUE(
        WaitUntil([&] { return first.GetIconState() == TFormAccueil::IconRunning; }, 15000));
    EXPECT_FALSE(first.Label_Selection_Centrale[2]->isHidden());
    EXPECT_TRUE(first.Label_Selection_Centrale[3]->isHidden());

    standIn_.StopListening();
    standIn_.DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return !tray_.Balloons().isEmpty(); }, 15000));
    EXPECT_EQ(tray_.Balloons(), QStringList({"Erreur connexion serveur centralisation"}));

    AddControllers({4});
    ASSERT_TRUE(standIn_.ListenAgain());
    QTest::qWait(300);
    EXPECT_EQ(standIn_.Connections(), 1);
    EXPECT_EQ(first.Label_Etat_Centralisation->text(),
              "Tessaline, erreur connexion serveur centralisation");
    EXPECT_TRUE(first.Label_Selection_Centrale[3]->isHidden());

    first.FormDestroy();
    TFormAccueil& second = Start(50);
    ASSERT_TRUE(
        WaitUntil([&] { return second.GetIconState() == TFormAccueil::IconRunning; }, 15000));
    EXPECT_EQ(standIn_.Connections(), 2);
    EXPECT_EQ(second.Label_Etat_Centralisation->text(), "Tessaline, serveur état marche");
    EXPECT_FALSE(second.Label_Selection_Centrale[3]->isHidden());
    EXPECT_EQ(second.Label_Selection_Centrale[3]->text(), "n° 4 : C4");
}

TEST_F(NotificationPollingTest, TheCloseBoxHidesAndTheTrayIconShowsAndHidesAtTheBottomRight) {
    TFormAccueil& window = Start(1000);
    EXPECT_FALSE(window.isVisible());

    tray_.Click();
    ASSERT_TRUE(window.isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = window.frameGeometry();
    EXPECT_EQ(frame.left(), screen.width() - frame.width() - 5);
    EXPECT_EQ(frame.top(), screen.height() - frame.height() - 45);

    tray_.Click();
    EXPECT_FALSE(window.isVisible());
    tray_.Click();
    ASSERT_TRUE(window.isVisible());

    // The close box: hidden, not ended.
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.IsDestroyed());
    EXPECT_NE(tray_.Last().action, "delete");

    // A balloon click shows it only when hidden.
    emit tray_.BalloonClicked();
    EXPECT_TRUE(window.isVisible());
    emit tray_.BalloonClicked();
    EXPECT_TRUE(window.isVisible());
}

TEST_F(NotificationPollingTest, WithoutANotificationAreaTheWindowStaysReachable) {
    tray_.available = false;
    WriteIni(site_.Location(), QString());
    TFormAccueil& window = Start(1000);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowType(), Qt::Window);
    // Nothing keeps it above the windows opened after it, and it takes no focus when shown.
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window.Label_Balloon->text(), "Erreur paramètres Tessaline.ini");
    EXPECT_FALSE(window.Label_Balloon->isHidden());
    window.close();
    EXPECT_FALSE(window.IsDestroyed());
    EXPECT_TRUE(window.isMinimized() || window.isVisible());
}

// A maximised workstation leaves no free place: the window is minimised, and restored it shows at
// the bottom right of the work area (not at the top left over the workstation's windows), or at
// the place a window that went meanwhile left free.
TEST_F(NotificationPollingTest,
       WithoutANotificationAreaTheWindowMinimisedForWantOfPlaceIsRestoredAtItsPlace) {
    tray_.available = false;
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    QList<QRect> others{area};
    otherWindows_ = [&](WId) { return others; };
    WriteIni(site_.Location(), QString());
    TFormAccueil& window = Start(1000);
    const QPoint bottomRight = WindowPlacement::BottomRight(
        area, window.frameGeometry().size(), TFormAccueil::RightMargin, TFormAccueil::RightMargin);
    ASSERT_TRUE(window.isMinimized());

    window.showNormal();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.frameGeometry().topLeft(), bottomRight);

    // Minimised again by the operator; meanwhile only a strip at the right of the screen is
    // taken.
    window.showMinimized();
    const QRect strip(area.right() - 199, area.top(), 200, area.height());
    others = {strip};
    window.showNormal();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_EQ(window.frameGeometry().topLeft(),
              QPoint(strip.left() - window.frameGeometry().width(), bottomRight.y()));
}

} // namespace
} // namespace tess::test
