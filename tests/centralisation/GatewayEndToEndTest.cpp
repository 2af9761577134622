// The service and the gateway together: a controller's event reaches the supervision client
// through the service's command port and the gateway, unchanged and in the service's order, and
// its alarm message reaches the video server.
#include "common/platform/IniFile.h"
#include "gateway/server/TForm_Quorvane.h"
#include "gateway/server/VideoAlarmMessage.h"
#include "tests/centralisation/ForwardingFixture.h"
#include "tests/simulators/SupervisionClientSimulator.h"
#include "tests/simulators/VideoServerSimulator.h"

#include <QTemporaryDir>

namespace tess::test {
namespace {

using GatewayEndToEndTest = ForwardingFixture;

TEST_F(GatewayEndToEndTest, AControllerEventReachesTheSupervisionClientAndTheVideoServer) {
    Start();
    VideoServerSimulator video;
    QTemporaryDir gatewayFolder;
    IniFile ini(gatewayFolder.path() + "/Tessaline.ini");
    ini.WriteString("Video", "VideoIp", "127.0.0.1");
    ini.WriteString("Video", "VideoPort", QString::number(video.Port()));
    ASSERT_TRUE(ini.Save());

    TForm_Quorvane::Options options;
    options.dataFolder = gatewayFolder.path();
    options.servicePort = service_->CommandPort().Port();
    options.reconnectIntervalMs = 50;
    options.testSeams.anySupervisionPort = true;
    TForm_Quorvane gateway(options);
    gateway.FormCreate();
    ASSERT_TRUE(WaitFor([&] { return service_->CommandPort().GatewayConnection() != 0; }));
    ASSERT_TRUE(WaitFor([&] { return gateway.IsVideoConnected(); }));
    SupervisionClientSimulator client;
    ASSERT_TRUE(client.Connect(gateway.SupervisionServerPort()));
    ASSERT_TRUE(WaitFor([&] { return gateway.SupervisionClientCount() == 1; }));

    // Reader 69 (controller 2), user 12, code 102; the controller's first frame also gives the
    // service's connection event (code 318).
    EventControllerSimulator& controller = Controller(2);
    controller.SendEvent(QByteArray::fromHex("0F03180A1E0000001E61020000160102000C05000700"));
    ASSERT_TRUE(controller.WaitForAcknowledgement());
    ASSERT_TRUE(client.WaitForRecords(2));
    EXPECT_EQ(Hex(client.Records()[0]), "03 00 45 00 0C 00 66 00 00 00");
    EXPECT_EQ(Hex(client.Records()[1]), "00 00 02 00 00 01 3E 00 00 01");
    ASSERT_TRUE(WaitFor([&] { return video.Received().endsWith("</root>"); }));
    EXPECT_EQ(video.Received(), VideoAlarmMessage::Build(3, 69, 102));
}

} // namespace
} // namespace tess::test
