// Command windows whose controllers cannot be reached: the status line ends on the frame's
// failure text within the watchdog's time instead of waiting for ever on "Attente de
// transmission".
#include "tests/commandwindows/CommandWindowFixture.h"
#include "workstation/commands/TForm_Cde_Centrales.h"
#include "workstation/commands/TForm_Cde_Crise.h"
#include "workstation/commands/TForm_Cde_Util.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QTcpServer>

using namespace tess;
using tess::test::CommandWindowFixture;

namespace {

class UnreachableControllerTest : public CommandWindowFixture {};

TEST_F(UnreachableControllerTest, AClosedPortEndsTheQueryWithAFailureTextWithinSixSeconds) {
    AddController(1, "Hall", 0);
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    Exec("UPDATE IDENTIFICATION SET ADRESSE_IP = '127.0.0.1', PORT = ? WHERE NUM_CENT = 1",
         {closedPort});
    LinkOn();

    QElapsedTimer elapsed;
    elapsed.start();
    auto window = Open<TForm_Cde_Centrales>();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_LT(elapsed.elapsed(), 6000);
    const QString status = Status(*window);
    EXPECT_TRUE(status == QStringLiteral("Hall, erreur connexion") ||
                status == QString::fromUtf8("Hall, pas de réponse"))
        << status.toStdString();
    EXPECT_FALSE(window->GroupBox_Commande->isEnabled());
}

TEST_F(UnreachableControllerTest, WithoutAnyTargetTheQueryStillEndsAtTheWatchdog) {
    // A controller row whose link is off: no controller is a target, and none is contacted,
    // but the dispatch runs, so that its watchdog ends it on "pas de réponse".
    AddController(1, "Hall", 0);
    LinkOn(QStringLiteral("NNNNNNNNNN"));
    auto clock = Open<TForm_Cde_Centrales>();
    auto crisis = Open<TForm_Cde_Crise>();
    const struct {
        const char* name;
        TFrameExploitation* frame;
    } windows[] = {{"clock", clock->FrameExploitation}, {"crisis", crisis->FrameExploitation}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        TControllerDispatcher& dispatcher = w.frame->Engine().Dispatcher();
        EXPECT_TRUE(w.frame->Engine().IsDispatching());
        ASSERT_TRUE(dispatcher.IsWatchdogActive());
        EXPECT_EQ(dispatcher.WatchdogInterval(), 5000);
        // The running watchdog is restarted with a short interval, so that its end is waited
        // for without the product's five seconds.
        dispatcher.SetWatchdogInterval(100);
        ASSERT_TRUE(WaitForEnd());
        EXPECT_FALSE(w.frame->Engine().IsDispatching());
        EXPECT_EQ(w.frame->Edit_Attente_Trans->text(), QString::fromUtf8("pas de réponse"));
        dispatcher.SetWatchdogInterval(5000);
    }
    EXPECT_TRUE(NothingSent());
    EXPECT_EQ(crisis->QueriedController(), 0);
    EXPECT_FALSE(crisis->Button_Valide_Commande->isEnabled());
}

TEST_F(UnreachableControllerTest, TheUserWindowsCommandWithoutAnyTargetEndsAtTheWatchdog) {
    // No query at creation: the localisation asked by "Valider la commande" reaches no
    // controller, and the watchdog ends it as in the other windows.
    AddController(1, "Hall", 0);
    LinkOn(QStringLiteral("NNNNNNNNNN"));
    Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_STATUT, UTI_SOCIETE)"
         " VALUES (9, 'Neuf', 1, 1)");
    Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM) VALUES (9, 'Alpha')");
    auto users = Open<TForm_Cde_Util>();
    Select(*users, 9);
    users->Button_Valide_Commande->click();
    EXPECT_EQ(users->FrameExploitation->Engine().Dispatcher().WatchdogInterval(), 5000);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Status(*users), QString::fromUtf8("pas de réponse"));
    EXPECT_TRUE(users->GroupBox_Commande->isEnabled());
    EXPECT_TRUE(users->Button_Valide_Commande->isEnabled());
}

} // namespace
