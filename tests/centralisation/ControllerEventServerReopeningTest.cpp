// The event server at a reopening, when the main thread is held up while the controllers come
// back (the connection events raised at the reopening wait for the database thread), so that
// the accepting's turn is cut short and connections wait in the server's list: every
// connection it takes gets its slot and an answer to the frame it sent, none is left to its
// controller's answer time, and none is kept without a slot it could be answered in.
#include "tests/centralisation/EventServerFixture.h"

#include <QElapsedTimer>
#include <QThread>

#include <vector>

namespace tess::test {
namespace {

class ControllerEventServerReopeningTest : public EventServerFixture {
protected:
    void SetUp() override {
        EventServerFixture::SetUp();
        for (int n = 1; n <= 10; ++n) {
            monitored.SetController(n, QStringLiteral("Centrale %1").arg(n), "7777");
            monitored.SetControllerMonitoring(n, 'O');
        }
    }

    // Ten controllers connect and send their first frame while the server's thread does not
    // run its event loop; the first connection it then takes holds the thread for a few
    // milliseconds, past the accepting's turn. `from(n)`: the address of controller n.
    std::vector<std::unique_ptr<EventControllerSimulator>>
    ComeBackTogether(const std::function<QString(int)>& from) {
        bool first = true;
        const auto connection = QObject::connect(
            server.get(), &ControllerEventServer::ConnectionAdded, [&first](ConnectionId) {
                if (std::exchange(first, false))
                    QThread::msleep(5);
            });
        std::vector<std::unique_ptr<EventControllerSimulator>> controllers;
        for (int n = 1; n <= 10; ++n) {
            auto controller = std::make_unique<EventControllerSimulator>();
            controller->SetBusyRetry(20, 1000);
            controller->SetLocalAddress(QHostAddress(from(n)));
            EXPECT_TRUE(controller->ConnectTo(server->Port()));
            controller->SendEvent(Short(n, 7777, quint16(100 + n)));
            controllers.push_back(std::move(controller));
        }
        // Every frame is in the server's system queue before the server takes a connection.
        QThread::msleep(20);
        WaitFor([&] { return server->ActiveConnectionCount() == 10; }, 2000);
        QObject::disconnect(connection);
        return controllers;
    }

    // Ticks the connection events until every controller has its acknowledgement; the time it
    // took, or -1 after `boundMs`.
    qint64
    AllAcknowledgedWithin(std::vector<std::unique_ptr<EventControllerSimulator>>& controllers,
                          int boundMs) {
        QElapsedTimer clock;
        clock.start();
        const bool all = WaitFor(
            [&] {
                server->Timer_Def_CentTimer();
                return std::all_of(controllers.begin(), controllers.end(), [](const auto& c) {
                    return c->Count(EventControllerSimulator::Answer::Kind::AckEven) > 0;
                });
            },
            boundMs);
        return all ? clock.elapsed() : -1;
    }
};

TEST_F(ControllerEventServerReopeningTest, FramesReadBeforeTheirConnectionWasTakenAreAnswered) {
    struct Case {
        const char* name;
        std::function<QString(int)> from;
    };
    const std::vector<Case> cases = {
        {"each controller at its own address",
         [](int n) { return QStringLiteral("127.0.0.%1").arg(n); }},
        {"every controller at one address", [](int) { return QStringLiteral("127.0.0.1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto controllers = ComeBackTogether(c.from);
        ASSERT_EQ(server->ActiveConnectionCount(), 10);
        const qint64 ms = AllAcknowledgedWithin(controllers, 1000);
        EXPECT_GE(ms, 0) << "a frame was read and never answered";
        for (int n = 1; n <= 10; ++n)
            EXPECT_EQ(controllers[n - 1]->Count(EventControllerSimulator::Answer::Kind::AckEven), 1)
                << "controller " << n;
        // Every connection holds a slot, bound to its controller.
        for (int slot = 0; slot < ControllerConnectionTable::Size; ++slot)
            EXPECT_TRUE(server->Connections().Slot(slot).IsBound()) << "slot " << slot;
        // The server closes (a start sequence) and the next round comes back to it.
        server->Close();
        server->ResetConnections();
        ASSERT_TRUE(server->Open(server->Port(), QHostAddress(QHostAddress::LocalHost)));
        controllers.clear();
        WaitFor([&] { return server->ActiveConnectionCount() == 0; }, 2000);
        server->Timer_Def_CentTimer();
    }
    EXPECT_EQ(log.filter(StringResources::Localised(261, 0)).size(), 0)
        << log.join('\n').toStdString();
}

// A connection the table has no slot for is closed at once: never kept open, its frames read
// and left unanswered.
TEST_F(ControllerEventServerReopeningTest, ConnectionWithoutASlotIsClosedAtOnce) {
    std::vector<std::unique_ptr<EventControllerSimulator>> bound;
    for (int n = 1; n <= 10; ++n)
        bound.push_back(Bound(n, QStringLiteral("127.0.0.%1").arg(n)));
    // The table forgets every connection (a new configuration) while they stay open.
    server->ResetConnections();
    auto late = std::make_unique<EventControllerSimulator>();
    late->SetLocalAddress(QHostAddress("127.0.0.11"));
    ASSERT_TRUE(late->ConnectTo(server->Port()));
    late->SendEvent(Short(2));
    // Answered, or closed so that it comes again: never left waiting.
    EXPECT_TRUE(WaitFor([&] { return !late->IsConnected() || !late->Answers().isEmpty(); }, 1000));
    // The connections the table forgot are let go, so that their controllers come again.
    EXPECT_TRUE(WaitFor([&] {
        return std::all_of(bound.begin(), bound.end(),
                           [](const auto& c) { return !c->IsConnected(); });
    }));
}

} // namespace
} // namespace tess::test
