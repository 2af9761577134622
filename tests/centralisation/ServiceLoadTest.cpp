// The service under load: ten fake controllers send bursts of events, each with a counter of
// its own, as the controllers do: they send a frame again after "BUSY", after an answer that
// does not come and after a lost connection, and some drop their connection between an
// acknowledgement and their next frame. Meanwhile the test reloads ("R"), stops ("A") and
// starts ("M") the controller server and lets one controller fall silent until the server lets
// it go. At the end every event is stored once and acknowledged, and the gateway has one record
// per stored forwardable event, numbered without gaps.
//
// A controller never drops its connection between a frame and its acknowledgement: the
// protocol has no duplicate check, so a frame resent after such a drop may be stored twice.
#include "tests/centralisation/LoadFixture.h"

#include <QTest>

namespace tess::test {
namespace {

constexpr int EventsPerController = 40;

using ServiceLoadTest = LoadFixture;

TEST_F(ServiceLoadTest, EveryEventIsStoredOnceAcknowledgedAndForwardedInOrder) {
    Start();
    LoginGateway();
    ResendingController::Options options;
    options.events = EventsPerController;
    options.dropOneIn = 10;
    StartControllers(options);

    CommandClient command(service_->CommandPort().Port());
    const int all = Controllers * EventsPerController;
    ASSERT_TRUE(WaitFor([&] { return TotalAcknowledged() >= all / 5; }, 60000));
    ASSERT_EQ(command.Ask("R", 1), "R");
    ASSERT_TRUE(WaitFor([&] { return TotalAcknowledged() >= all / 2; }, 60000));
    ASSERT_EQ(command.Ask("A", 1), "A");
    QTest::qWait(300);
    ASSERT_EQ(command.Ask("M", 1), "M");
    // Controller 10 falls silent past the silence limit; the server lets it go.
    ASSERT_TRUE(WaitFor([&] { return service_->ControllerServer().IsOpen(); }));
    load_.back()->PauseAfterNextAcknowledgement(2500);
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 120000)) << TotalAcknowledged();

    // Every event stored once, with its controller and counter.
    EXPECT_EQ(FrameRows(), all);
    EXPECT_EQ(DistinctFrameRows(), all);
    EXPECT_EQ(site_.Scalar("SELECT MAX(EVEN_CPT_CENT) FROM T_EVENEMENTS_EVEN").toInt(),
              EventsPerController);

    // One record per stored forwardable event (connection events included), numbered from 0.
    const auto forwardable = [this] { return ForwardableRows(); };
    // The connection events of the last drops come after the last acknowledgement.
    EXPECT_TRUE(WaitFor([&] { return gateway_.Records().size() == forwardable(); }, 5000))
        << gateway_.Records().size() << " records for " << forwardable() << " rows";
    for (qsizetype i = 0; i < gateway_.Records().size(); ++i)
        ASSERT_EQ(GatewaySimulator::Sequence(gateway_.Records()[i]), i);
    EXPECT_EQ(gateway_.PendingBytes(), 0);

    // The run went through what it was meant to.
    int busy = 0, drops = 0, lost = 0;
    for (const auto& controller : load_) {
        busy += controller->busy;
        drops += controller->drops;
        lost += controller->lostConnections;
    }
    EXPECT_GT(busy, 0);
    EXPECT_GT(drops, 0);
    EXPECT_GT(lost, Controllers); // "R" and "A" let every controller go
    EXPECT_GE(CountLog(service_->Log().Text(262) + "10"), 1);
    EXPECT_EQ(LogStartingWith("BD erreur"), QStringList());
}

} // namespace
} // namespace tess::test
