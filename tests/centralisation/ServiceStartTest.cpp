// The service's start: the log, the status block before and after the first start sequence.
#include "tests/centralisation/ServiceFixture.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

using test::CommandClient;

class ServiceStartTest : public test::ServiceFixture {};

TEST_F(ServiceStartTest, StatusIsAllDUntilTheFirstSequenceOpensTheControllerServer) {
    AddConnexion("O");
    TService_Tessaline& service = MakeService(false);
    CommandClient client(service.CommandPort().Port());
    ASSERT_TRUE(client.IsConnected());
    // Before the start: eleven zero bytes.
    EXPECT_EQ(client.Ask("C", 11), QByteArray(11, '\0'));

    service.ServiceStart();
    EXPECT_EQ(client.Ask("C", 11), QByteArray("DDDDDDDDDDD"));
    EXPECT_TRUE(service.IsStartTimerArmed());
    EXPECT_EQ(service.StartTimerInterval(), parameters_.startDelayMs);

    ASSERT_TRUE(WaitForSequences(1));
    EXPECT_EQ(client.Ask("C", 11), QByteArray("CDDDDDDDDDD"));
    EXPECT_TRUE(service.ControllerServer().IsOpen());
    EXPECT_FALSE(service.IsStartTimerArmed());
    EXPECT_EQ(service.StartTimerInterval(), parameters_.restartDelayMs);
    EXPECT_EQ(LogTexts(), (QStringList{"Service Tessaline lancé", "Serveur centralisation lancé"}));
}

} // namespace
} // namespace tess
