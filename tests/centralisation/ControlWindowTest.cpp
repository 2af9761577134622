// The workstation's centralisation control window against the real service: it shows the
// service's own status block and its switch stops and starts the controller server.
#include "common/platform/MessageSink.h"
#include "tests/centralisation/ServiceFixture.h"
#include "workstation/events/TForm_Cde_Centralisation.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace tess {
namespace {

using test::WaitFor;

class ControlWindowTest : public test::ServiceFixture {};

TEST_F(ControlWindowTest, TheWindowShowsTheServicesStatusAndItsSwitchDrivesTheServer) {
    AddConnexion("O", "OOOOOOOOOO");
    ASSERT_TRUE(site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (3, 'Hall')"));
    MakeService();
    ASSERT_TRUE(WaitForSequences(1));

    RecordingMessageSink sink;
    WorkspaceProcesses processes;
    processes.serviceInstalled = [] { return true; };
    processes.endNotificationProgram = [] {};
    processes.startNotificationProgram = [] {};
    QWidget owner;
    TForm_Cde_Centralisation window(
        &owner, 0, sink, [this] { return site_.Connection(); }, processes,
        service_->CommandPort().Port());
    // A command unanswered by the next tick ends the polling: the tick leaves the service time
    // to close and open its databases on a loaded machine.
    window.Client().SetTickInterval(250);
    window.show();
    ASSERT_TRUE(
        WaitFor([&] { return window.Label_Etat_Serveur->text() == "Serveur état marche"; }));
    EXPECT_EQ(window.Label_Selection_Centrale[2]->toolTip().left(11), "Centrale 3 ");
    EXPECT_EQ(window.Client().Answer(), QByteArray("CDDDDDDDDDD"));

    // Off: the window saves MONIT_SERV "N" in the shared site file and sends "A".
    window.AdvSmoothSlider_Cde_Serveur->click();
    ASSERT_TRUE(WaitFor([&] { return !service_->ControllerServer().IsOpen(); }));
    ASSERT_TRUE(
        WaitFor([&] { return window.Client().Answer() == QByteArray("DDDDDDDDDDD"); }, 15000));
    EXPECT_TRUE(
        WaitFor([&] { return window.Label_Etat_Serveur->text() != "Serveur état marche"; }, 1000));
    EXPECT_TRUE(WaitForLog("Commande arrêt centralisation"));

    // On: "M", and the service reads the "O" the window wrote.
    window.AdvSmoothSlider_Cde_Serveur->click();
    ASSERT_TRUE(WaitFor([&] { return service_->ControllerServer().IsOpen(); }));
    ASSERT_TRUE(
        WaitFor([&] { return window.Label_Etat_Serveur->text() == "Serveur état marche"; }, 15000));
    EXPECT_TRUE(LogTexts().contains("Commande marche centralisation"));
    EXPECT_TRUE(sink.Texts().isEmpty());
}

} // namespace
} // namespace tess
