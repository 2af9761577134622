#pragma once

#include "centralisation/ControllerEventServer.h"
#include "centralisation/MonitoredControllerTable.h"
#include "common/texts/StringResources.h"
#include "tests/simulators/EventControllerSimulator.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QStringList>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace tess::test {

// A raw connection from the address, as a stranger makes it (no slot awaited).
inline std::unique_ptr<QTcpSocket> RawConnection(const QString& from, quint16 port) {
    auto socket = std::make_unique<QTcpSocket>();
    EXPECT_TRUE(socket->bind(QHostAddress(from)));
    socket->connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(socket->waitForConnected(3000));
    return socket;
}

inline bool ClosedByServer(QTcpSocket& socket) {
    return EventControllerSimulator::WaitUntil(
        [&socket] { return socket.state() == QAbstractSocket::UnconnectedState; });
}

// One frame that reached the hand-over, as the database thread would get it.
struct HandedFrame {
    QByteArray frame;
    ConnectionId connection = 0;
};

// The controller event server on loopback with manual ticks, a recording log and status
// block, and a hand-over that either processes at once or holds each frame until the test
// releases it. Monitored: controllers 2 and 3 (site code "7777"); controller 4 listed but
// taken out of the monitoring by "N"; the others not listed.
class EventServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        monitored.Reset();
        monitored.SetController(2, "Hall", "7777");
        monitored.SetController(3, "Parking", "7777");
        monitored.SetController(4, "Archives", "7777");
        const QString letters = "OOONOOOOOO";
        for (int n = 1; n <= 10; ++n)
            monitored.SetControllerMonitoring(n, letters[n - 1]);
        status.fill('D');

        ControllerServerServices services;
        services.writeLog = [this](const QString& text, int level) {
            log.append(text);
            levels.append(level);
        };
        services.text = [](int n) { return StringResources::Localised(n, 0); };
        services.setControllerStatus = [this](int n, char letter) { status[n] = letter; };
        services.isStartPending = [this] { return startPending; };
        services.handOver = [this](const QByteArray& frame, ConnectionId connection) {
            handed.append({frame, connection});
            if (holdFrames && connection != 0) {
                auto promise = std::make_shared<QPromise<bool>>();
                promise->start();
                held.append(promise);
                return promise->future();
            }
            return QtFuture::makeReadyFuture(processResult);
        };
        services.isRefusingEvents = [this] { return refusingEvents; };
        services.now = [] { return QDateTime(QDate(2026, 12, 14), QTime(15, 4, 27)); };
        server = std::make_unique<ControllerEventServer>(monitored, services);
        server->SetManualTicks(true);
        // The tests of the frames come from any loopback address; the peer check has its own.
        server->SetCheckControllerPeers(false);
        // While a claim is held, the first try of each third of the minute is judged: the
        // places open at the start of their thirds (the tests of their spreading draw them).
        server->Throttle().SetDraw([](qint64) { return 0; });
        ASSERT_TRUE(server->Open(0, QHostAddress(QHostAddress::LocalHost)));
    }

    void TearDown() override {
        for (auto& promise : held)
            Finish(*promise, true);
        server.reset();
    }

    static void Finish(QPromise<bool>& promise, bool ok) {
        if (promise.future().isFinished())
            return;
        promise.addResult(ok);
        promise.finish();
    }

    // Ends the oldest held frame's processing.
    void ReleaseHeld(bool ok = true) {
        ASSERT_FALSE(held.isEmpty());
        auto promise = held.takeFirst();
        Finish(*promise, ok);
        EventControllerSimulator::Settle();
    }

    // A controller connected from the address (127.0.0.1 by default), its slot taken.
    std::unique_ptr<EventControllerSimulator> Connect(const QString& address = QString()) {
        auto controller = std::make_unique<EventControllerSimulator>();
        controller->SetBusyRetry(10, 1000);
        if (!address.isEmpty())
            controller->SetLocalAddress(QHostAddress(address));
        const int before = server->ActiveConnectionCount();
        EXPECT_TRUE(controller->ConnectTo(server->Port()));
        WaitFor([&] { return server->ActiveConnectionCount() > before; });
        return controller;
    }

    static EventControllerSimulator::EventFields Fields(int controller, qint32 siteCode = 7777) {
        EventControllerSimulator::EventFields fields;
        fields.controller = controller;
        fields.siteCode = siteCode;
        fields.eventClass = 1;
        fields.action = 1;
        return fields;
    }

    static QByteArray Short(int controller, qint32 siteCode = 7777, quint16 counter = 1) {
        auto fields = Fields(controller, siteCode);
        fields.counter = counter;
        return EventControllerSimulator::ShortFrame(fields);
    }

    // A controller bound to number n by an accepted first frame (its acknowledgement read),
    // with the connection events raised before and after it (so nothing answers "BUSY").
    std::unique_ptr<EventControllerSimulator> Bound(int n, const QString& address = QString()) {
        auto controller = Connect(address);
        server->Timer_Def_CentTimer();
        controller->SendEvent(Short(n));
        EXPECT_TRUE(controller->WaitForAcknowledgement());
        server->Timer_Def_CentTimer();
        return controller;
    }

    static bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
        return EventControllerSimulator::WaitUntil(done, timeoutMs);
    }

    int LogCount(const QString& text) const { return static_cast<int>(log.count(text)); }

    MonitoredControllerTable monitored;
    std::array<char, 11> status{};
    QStringList log;
    QList<int> levels;
    bool startPending = false;
    // The site database out of service: frames answered "BUSY", connection events kept.
    bool refusingEvents = false;
    bool holdFrames = false;
    bool processResult = true;
    QList<HandedFrame> handed;
    QList<std::shared_ptr<QPromise<bool>>> held;
    std::unique_ptr<ControllerEventServer> server;
};

} // namespace tess::test
