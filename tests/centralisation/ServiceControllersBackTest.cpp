// Controllers that reconnect together are recorded together: after "R" each of the ten is bound
// by the first frame it sends to the reopened server, whatever that frame is answered, and is
// acknowledged again, with no communication alarm; and when the site database goes away while
// controllers are still being connected after a start, those that connect and are answered
// "BUSY" get no communication alarm, while a controller that never comes still gets its own.
#include "tests/centralisation/LoadFixture.h"
#include "tests/support/DatabaseShutdown.h"

#include <QSqlError>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tess::test {
namespace {

// Far beyond every wait of these tests: a controller answered "BUSY" sends nothing again by
// itself, so that what binds it is the one frame it sent on its connection.
constexpr int NoResendMs = 10 * 60 * 1000;

class ServiceControllersBackTest : public LoadFixture {
protected:
    QString AlarmText() const { return service_->Log().Text(261); }

    bool IsBound(int n) const {
        return service_->ControllerServer().Connections().IsControllerBound(n);
    }

    int BoundCount() const {
        int bound = 0;
        for (int n = 1; n <= Controllers; ++n)
            bound += IsBound(n) ? 1 : 0;
        return bound;
    }

    QString SiteFile() const { return site_.Location() + site_.FileName(); }
};

TEST_F(ServiceControllersBackTest,
       AfterRTheTenControllersAreBoundByTheirFirstFrameAndAcknowledged) {
    // The service's own pace: a controller not bound within 30 s of the reload is alarmed.
    parameters_.silenceTickMs = 1000;
    Start();
    ResendingController::Options options;
    options.events = 1000000;
    options.noAnswerMs = 30000;
    options.gapMs = 200;
    StartControllers(options);
    ASSERT_TRUE(WaitFor(
        [&] {
            return std::all_of(load_.begin(), load_.end(),
                               [](const auto& c) { return c->Acknowledged() >= 1; });
        },
        60000))
        << LogTexts().join('\n').toStdString();

    // From now on a frame answered "BUSY" stays with its controller until the test says.
    for (auto& controller : load_)
        controller->SetBusyRetryMs(NoResendMs);
    const qsizetype from = LogTexts().size();
    test::CommandClient command(service_->CommandPort().Port());
    ASSERT_EQ(command.Ask("R", 1), "R");
    ASSERT_TRUE(WaitFor([&] { return !service_->ControllerServer().IsOpen(); }, 30000));
    std::vector<int> acknowledged(Controllers);
    for (int i = 0; i < Controllers; ++i)
        acknowledged[i] = load_[i]->Acknowledged();
    ASSERT_TRUE(WaitFor([&] { return service_->ControllerServer().IsOpen(); }, 60000))
        << LogTexts().join('\n').toStdString();

    // Each controller connects again and sends its frame once: that frame binds it, answered
    // "BUSY" (the others' connection events under way) or acknowledged.
    EXPECT_TRUE(WaitFor([&] { return BoundCount() == Controllers; }, 30000))
        << BoundCount() << " bound; the log:\n"
        << LogTexts().mid(from).join('\n').toStdString();
    for (int n = 1; n <= Controllers; ++n) {
        EXPECT_EQ(service_->Status().Controller(n), 'C') << "controller " << n;
        EXPECT_EQ(service_->MonitoredControllers().Entry(n).alarmCounter, 0) << "controller " << n;
    }

    // Sent again, every frame is acknowledged.
    for (auto& controller : load_) {
        controller->SetBusyRetryMs(2);
        controller->SendAgain();
    }
    EXPECT_TRUE(WaitFor(
        [&] {
            for (int i = 0; i < Controllers; ++i)
                if (load_[i]->Acknowledged() <= acknowledged[i])
                    return false;
            return true;
        },
        60000))
        << LogTexts().mid(from).join('\n').toStdString();
    EXPECT_TRUE(LogStartingWith(AlarmText()).isEmpty())
        << LogStartingWith(AlarmText()).join('\n').toStdString();
}

TEST_F(ServiceControllersBackTest, AnOutageWhileControllersConnectAlarmsOnlyTheOneThatNeverCame) {
    // 30 ticks of 500 ms: controller 10, which never comes, is alarmed 15 s after the reload.
    parameters_.silenceTickMs = 500;
    Start();
    std::vector<std::unique_ptr<EventControllerSimulator>> connected;
    const auto connect = [&](int n) {
        auto controller = std::make_unique<EventControllerSimulator>();
        controller->SetBusyRetry(NoResendMs, 0);
        EXPECT_TRUE(controller->ConnectTo(service_->ControllerServer().Port()));
        controller->SendRaw(ControllerFrame(n, 110, 0, 0, 5, 0, 1));
        EXPECT_TRUE(controller->WaitForAnswers(1, 30000)) << "controller " << n;
        connected.push_back(std::move(controller));
    };
    // Polled as the controllers do, so that no bound connection falls silent.
    QTimer polls;
    QObject::connect(&polls, &QTimer::timeout, [&] {
        for (auto& controller : connected)
            if (controller->IsConnected())
                controller->SendPoll();
    });
    polls.start(1000);

    // The first controllers delivered, then the site database goes away.
    for (int n = 1; n <= 3; ++n) {
        connect(n);
        ASSERT_TRUE(WaitFor([&] { return IsBound(n); }));
    }
    site_.Connection().close();
    QString error;
    ASSERT_TRUE(DatabaseShutdown::ShutDown(SiteFile(), error)) << error.toStdString();
    // The next frame is given up: the outage begins.
    connected[0]->ClearAnswers();
    connected[0]->SendRaw(ControllerFrame(1, 110, 0, 0, 5, 0, 2));
    ASSERT_TRUE(WaitFor(
        [&] { return !LogStartingWith(service_->Log().Text(SiteOutage::StartText)).isEmpty(); },
        30000));

    // The others connect during the outage: answered "BUSY", they are connected.
    for (int n = 4; n <= 9; ++n) {
        connect(n);
        EXPECT_EQ(connected.back()->Answers().first().kind,
                  EventControllerSimulator::Answer::Kind::Busy)
            << "controller " << n;
        EXPECT_TRUE(IsBound(n)) << "controller " << n;
    }

    // Controller 10's alarm comes; the connected ones, counted from the same reload, get none.
    ASSERT_TRUE(WaitForLog(AlarmText() + "10", 120000)) << LogTexts().join('\n').toStdString();
    for (int n = 1; n <= 9; ++n) {
        EXPECT_EQ(CountLog(AlarmText() + QString::number(n)), 0) << "controller " << n;
        EXPECT_EQ(service_->Status().Controller(n), 'C') << "controller " << n;
    }
    EXPECT_EQ(service_->Status().Controller(10), 'A');
    EXPECT_TRUE(service_->Outage().IsUnderWay());

    polls.stop();
    ASSERT_TRUE(DatabaseShutdown::BringOnline(SiteFile(), error)) << error.toStdString();
    ASSERT_TRUE(site_.Connection().open()) << site_.Connection().lastError().text().toStdString();
}

} // namespace
} // namespace tess::test
