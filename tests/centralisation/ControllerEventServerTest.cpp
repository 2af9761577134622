// The controller event server against fake controllers on loopback: answers, identification
// and refusals, the frame buffer, silence and alarm counters, connection events and the
// frame that outlives its connection.
#include "tests/centralisation/EventServerFixture.h"

#include "common/platform/Registry.h"
#include "tests/support/ForeignAccount.h"
#include "tests/support/LoopbackAddress.h"
#include "tests/support/ThreadCpuTime.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <ostream>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace tess::test {
namespace {

using Kind = EventControllerSimulator::Answer::Kind;

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

qint64 MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A stranger in a process of its own (this account), connecting to the port from `from` as fast
// as it can for `ms`: with `frame` empty it sends nothing and keeps its last `held` connections
// open (a churner keeping the address's places young); else it sends the frame on each
// connection, waits up to 100 ms for an answer or the close, and closes (a guesser). The report
// is the connections it made.
class Stranger {
public:
    Stranger(quint16 port, const char* from, int ms, int held = 0, QByteArray frame = {}) {
        child_.Start(geteuid(), getegid(), [&](int report) {
            sockaddr_in local = LoopbackAddress(0);
            inet_pton(AF_INET, from, &local.sin_addr);
            const sockaddr_in server = LoopbackAddress(port);
            std::deque<int> open;
            qint64 made = 0;
            const qint64 end = MonotonicMs() + ms;
            while (MonotonicMs() < end) {
                const int fd = socket(AF_INET, SOCK_STREAM, 0);
                if (fd < 0)
                    break;
                if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
                    connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
                    close(fd);
                    usleep(1000);
                    continue;
                }
                ++made;
                if (!frame.isEmpty()) {
                    if (send(fd, frame.constData(), static_cast<size_t>(frame.size()), 0) > 0) {
                        pollfd ready{fd, POLLIN, 0};
                        char answer[64];
                        if (poll(&ready, 1, 100) > 0)
                            (void)recv(fd, answer, sizeof answer, 0);
                    }
                    close(fd);
                    continue;
                }
                open.push_back(fd);
                while (static_cast<int>(open.size()) > held) {
                    close(open.front());
                    open.pop_front();
                }
            }
            for (int fd : open)
                close(fd);
            const QByteArray text = QByteArray::number(made);
            (void)write(report, text.constData(), static_cast<size_t>(text.size()));
            return 0;
        });
    }
    // Runs the event loop until the child is done; the connections it made.
    qint64 Wait(int ms) {
        EventControllerSimulator::WaitUntil([this] { return child_.Done(); }, ms);
        return child_.Report().toLongLong();
    }

private:
    ForeignChild child_;
};

class ControllerEventServerTest : public EventServerFixture {};

TEST_F(ControllerEventServerTest, PollBusyAndAcknowledgementAreByteExact) {
    auto controller = Connect();
    controller->SendPoll();
    ASSERT_TRUE(controller->WaitForAnswers(1));
    EXPECT_EQ(controller->ReceivedBytes(), QByteArray("ACK POLL"));

    holdFrames = true;
    QByteArray frame = Short(2);
    frame[20] = 0x00;
    frame[21] = 0x07;
    controller->ClearAnswers();
    controller->SetBusyRetry(10, 0); // this test sends its own retries
    controller->SendRaw(frame);
    ASSERT_TRUE(WaitFor([&] { return held.size() == 1; }));
    EXPECT_TRUE(server->IsBusy());

    // While the frame is processed, a poll and a frame are both answered "BUSY" and dropped.
    controller->SendPoll();
    ASSERT_TRUE(controller->WaitForAnswers(1));
    controller->SendRaw(Short(2, 7777, 9));
    ASSERT_TRUE(controller->WaitForAnswers(2));
    EXPECT_EQ(controller->ReceivedBytes(), QByteArray("BUSYBUSY"));
    EXPECT_EQ(handed.size(), 1);

    controller->ClearAnswers();
    ReleaseHeld();
    ASSERT_TRUE(controller->WaitForAnswers(1));
    EXPECT_EQ(controller->ReceivedBytes(), QByteArray("ACK EVEN") + Bytes({0x02, 0x00, 0x07}));
    EXPECT_FALSE(server->IsBusy());
}

TEST_F(ControllerEventServerTest, LongFrameIsAcknowledgedWithItsOwnCounter) {
    auto controller = Bound(3);
    auto fields = Fields(3);
    fields.eventClass = 1;
    fields.action = 2;
    fields.counter = 0x1234; // low byte first: bytes 32, 33 = 34 12
    fields.identifier = Bytes({0x12, 0x34, 0x56, 0x78, 0xA0, 0, 0, 0});
    fields.digitCount = 9;
    controller->ClearAnswers();
    controller->SendEvent(EventControllerSimulator::LongFrame(fields));
    ASSERT_TRUE(controller->WaitForAcknowledgement());
    EXPECT_EQ(controller->ReceivedBytes(), QByteArray("ACK EVEN") + Bytes({0x03, 0x34, 0x12}));
    EXPECT_EQ(handed.last().frame.left(34), EventControllerSimulator::LongFrame(fields));
}

TEST_F(ControllerEventServerTest, BusyFrameIsSentAgainAndAcknowledgedOnceTheOtherIsDone) {
    holdFrames = true;
    auto first = Connect("127.0.0.2");
    first->SendEvent(Short(2));
    ASSERT_TRUE(WaitFor([&] { return held.size() == 1; }));

    auto second = Connect("127.0.0.3");
    second->SendEvent(Short(3, 7777, 5));
    ASSERT_TRUE(WaitFor([&] { return second->Count(Kind::Busy) >= 2; }));
    EXPECT_EQ(handed.size(), 1);

    ReleaseHeld();
    ASSERT_TRUE(first->WaitForAcknowledgement());
    // The connection event of controller 2 is raised between two frames: it goes first.
    server->Timer_Def_CentTimer();
    ASSERT_TRUE(WaitFor([&] { return held.size() == 1; }));
    ReleaseHeld();
    ASSERT_TRUE(second->WaitForAcknowledgement());
    EXPECT_FALSE(second->HasEventPending());
    EXPECT_EQ(second->Answers().last().bytes, QByteArray("ACK EVEN") + Bytes({0x03, 0x05, 0x00}));
}

TEST_F(ControllerEventServerTest, EleventhConnectionIsClosedAndTheOthersStay) {
    // Within the grace no connection of the address is closed to make room.
    server->SetIdentificationMs(60000);
    std::vector<std::unique_ptr<EventControllerSimulator>> controllers;
    for (int i = 0; i < 10; ++i)
        controllers.push_back(Connect());
    auto eleventh = std::make_unique<EventControllerSimulator>();
    ASSERT_TRUE(eleventh->ConnectTo(server->Port()));
    EXPECT_TRUE(eleventh->WaitForDisconnected());
    EXPECT_EQ(server->ActiveConnectionCount(), 10);
    for (auto& controller : controllers) {
        EXPECT_TRUE(controller->IsConnected());
        controller->SendPoll();
        EXPECT_TRUE(controller->WaitForAnswers(1));
    }
    EXPECT_TRUE(log.isEmpty());
}

struct RefusalCase {
    const char* name;
    int controller;
    qint32 siteCode;
    QString siteCodeInTable; // CENT_COD_SITE of controller 2 as text
    QString logLine;
    int level;
    QString reason; // in the count of the minute
};

class RefusalTest : public EventServerFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, FirstFrameIsRefusedLoggedAtOnceThenCountedForEveryAddress) {
    const RefusalCase& c = GetParam();
    monitored.SetController(2, "Hall", c.siteCodeInTable);
    monitored.SetControllerMonitoring(2, 'O');

    for (int attempt = 0; attempt < 2; ++attempt) {
        auto controller = Connect("127.0.0.5");
        controller->SendRaw(Short(c.controller, c.siteCode));
        EXPECT_TRUE(controller->WaitForDisconnected()) << attempt;
        EXPECT_TRUE(controller->Answers().isEmpty());
    }
    EXPECT_EQ(log, QStringList{c.logLine});
    EXPECT_EQ(levels, QList<int>{c.level});
    EXPECT_TRUE(server->IsRejectedAddress("127.0.0.5"));
    EXPECT_TRUE(handed.isEmpty());

    // Another address within the minute is counted with the first's repetition, in one line
    // that names both.
    auto other = Connect("127.0.0.6");
    other->SendRaw(Short(c.controller, c.siteCode));
    EXPECT_TRUE(other->WaitForDisconnected());
    EXPECT_EQ(log, QStringList{c.logLine});
    server->Close();
    EXPECT_EQ(log.last(), QStringLiteral("Connexions centrales refusées : 2 (%1 2) ; adresses 2 : "
                                         "127.0.0.5, 127.0.0.6")
                              .arg(c.reason));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(RefusalCase{"ControllerZero", 0, 7777, "7777", "Erreur centrale n° 0", 2,
                                  "Erreur centrale n° 0"},
                      RefusalCase{"ControllerEleven", 11, 7777, "7777", "Erreur centrale n° 11", 2,
                                  "Erreur centrale n° 11"},
                      RefusalCase{"NotListed", 6, 7777, "7777",
                                  "Erreur centrale n° 6 centralisation désactivée.", 2,
                                  "Erreur centrale n° 6 centralisation désactivée."},
                      RefusalCase{"LetterN", 4, 7777, "7777",
                                  "Erreur centrale n° 4 centralisation désactivée.", 2,
                                  "Erreur centrale n° 4 centralisation désactivée."},
                      RefusalCase{"SiteCodeWithLeadingZero", 2, 7777, "07777",
                                  "Erreur code site : 7777, centrale n° 2", 1, "code site erroné"},
                      RefusalCase{"OtherSiteCode", 2, 7778, "7777",
                                  "Erreur code site : 7778, centrale n° 2", 1, "code site erroné"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(ControllerEventServerTest, SiteCodeBytesOfSevenThousandSevenHundredSeventySevenAreAccepted) {
    auto controller = Connect();
    const QByteArray frame = Short(2, 7777);
    ASSERT_EQ(frame.mid(6, 4), Bytes({0x00, 0x00, 0x1E, 0x61}));
    controller->SendEvent(frame);
    ASSERT_TRUE(controller->WaitForAcknowledgement());
    EXPECT_EQ(status[2], 'C');
    EXPECT_EQ(log, QStringList{"Centrale 2 connectée 127.0.0.1"});
}

TEST_F(ControllerEventServerTest, AlreadyBoundControllerIsRefusedAndTheFirstStays) {
    auto first = Bound(2, "127.0.0.2");
    auto second = Connect("127.0.0.3");
    second->SendRaw(Short(2));
    EXPECT_TRUE(second->WaitForDisconnected());
    EXPECT_EQ(log.last(), "Erreur centrale n° 2 est déjà connectée.");
    EXPECT_EQ(levels.last(), 2);

    // A second refusal from that address is not logged again.
    auto third = Connect("127.0.0.3");
    third->SendRaw(Short(2));
    EXPECT_TRUE(third->WaitForDisconnected());
    EXPECT_EQ(LogCount("Erreur centrale n° 2 est déjà connectée."), 1);

    first->ClearAnswers();
    first->SendPoll();
    ASSERT_TRUE(first->WaitForAnswers(1));
    EXPECT_EQ(first->ReceivedBytes(), QByteArray("ACK POLL"));
    EXPECT_EQ(status[2], 'C');
}

TEST_F(ControllerEventServerTest, RefusalIsLoggedInItsOwnWordsAgainOnceAQuietMinuteIsOver) {
    qint64 now = 0;
    server->Refusals().SetClock([&now] { return now; });
    auto refused = Connect("127.0.0.4");
    refused->SendRaw(Short(0));
    ASSERT_TRUE(refused->WaitForDisconnected());
    auto accepted = Bound(3, "127.0.0.4");
    EXPECT_FALSE(server->IsRejectedAddress("127.0.0.4"));
    auto again = Connect("127.0.0.4");
    again->SendRaw(Short(0));
    ASSERT_TRUE(again->WaitForDisconnected());
    EXPECT_EQ(LogCount("Erreur centrale n° 0"), 1);

    now += RefusalCountLog::DefaultPeriodMs;
    server->Refusals().WriteDue();
    EXPECT_EQ(
        log.last(),
        "Connexions centrales refusées : 1 (Erreur centrale n° 0 1) ; adresses 1 : 127.0.0.4");
    now += RefusalCountLog::DefaultPeriodMs;
    server->Refusals().WriteDue();
    auto third = Connect("127.0.0.4");
    third->SendRaw(Short(0));
    ASSERT_TRUE(third->WaitForDisconnected());
    EXPECT_EQ(LogCount("Erreur centrale n° 0"), 2);
}

TEST_F(ControllerEventServerTest, HundredBytesGiveSixtyThreeAndTheFiller) {
    auto controller = Connect();
    controller->SendEvent(Short(2));
    ASSERT_TRUE(controller->WaitForAcknowledgement());
    // Before any frame was processed the buffer held zero bytes.
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0].frame.size(), 64);
    EXPECT_EQ(handed[0].frame.mid(22), QByteArray(42, '\0'));

    server->Timer_Def_CentTimer();
    QByteArray hundred = Short(2, 7777, 2);
    hundred.append(QByteArray(78, 'x'));
    ASSERT_EQ(hundred.size(), 100);
    controller->SendEvent(hundred);
    ASSERT_TRUE(controller->WaitForAcknowledgement());
    ASSERT_EQ(handed.size(), 3); // the frame, the connection event, the hundred bytes
    EXPECT_EQ(handed[2].frame.size(), 64);
    EXPECT_EQ(handed[2].frame.left(63), hundred.left(63));
    EXPECT_EQ(handed[2].frame[63], '0');
    EXPECT_EQ(server->FrameBuffer(), QByteArray(64, '0'));
}

// While a start sequence is pending nothing is processed, but every poll and frame is answered
// "BUSY": the controller keeps its event and sends it again, never waiting out its own answer
// time for an answer that does not come.
TEST_F(ControllerEventServerTest, DataIsAnsweredBusyAndNotProcessedWhileTheStartTimerRuns) {
    startPending = true;
    auto controller = Connect();
    controller->SendPoll();
    ASSERT_TRUE(controller->WaitForAnswers(1));
    controller->SendRaw(Short(2));
    ASSERT_TRUE(controller->WaitForAnswers(2));
    EXPECT_EQ(controller->ReceivedBytes(), QByteArray("BUSYBUSY"));
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_EQ(status[2], 'D');

    startPending = false;
    controller->ClearAnswers();
    controller->SendPoll();
    ASSERT_TRUE(controller->WaitForAnswers(1));
    EXPECT_EQ(controller->Answers().first().bytes, QByteArray("ACK POLL"));
}

TEST_F(ControllerEventServerTest, UnboundConnectionClosesAfterThirtyTicksEvenWhenItPolls) {
    auto controller = Connect();
    for (int tick = 1; tick < 30; ++tick) {
        server->Timer_Tempo_ConnexionTimer();
        if (tick == 15) {
            // Polls are answered but do not refresh a connection that never identified itself.
            controller->SendPoll();
            ASSERT_TRUE(controller->WaitForAnswers(1));
        }
    }
    EventControllerSimulator::Settle();
    EXPECT_TRUE(controller->IsConnected());
    server->Timer_Tempo_ConnexionTimer();
    EXPECT_TRUE(controller->WaitForDisconnected());
    // Closed without a line of its own (the alarms of the absent controllers 2 and 3 are due).
    EXPECT_EQ(log, (QStringList{"Alarme communication centrale n°2",
                                "Alarme communication centrale n°3"}));
    EXPECT_EQ(server->Connections().SlotOf(1), -1);
}

TEST_F(ControllerEventServerTest, SilentBoundConnectionClosesThenTheAlarmFollows) {
    monitored.Entry(3).alarmCounter = 0; // only controller 2 counts here
    auto controller = Bound(2);
    log.clear();
    levels.clear();
    // A poll answered refreshes the silence of a bound connection.
    for (int tick = 0; tick < 20; ++tick)
        server->Timer_Tempo_ConnexionTimer();
    controller->SendPoll();
    ASSERT_TRUE(controller->WaitForAnswers(2));
    for (int tick = 0; tick < 29; ++tick)
        server->Timer_Tempo_ConnexionTimer();
    EventControllerSimulator::Settle();
    ASSERT_TRUE(controller->IsConnected());
    EXPECT_EQ(status[2], 'C');

    server->Timer_Tempo_ConnexionTimer();
    EXPECT_TRUE(controller->WaitForDisconnected());
    EXPECT_EQ(log, (QStringList{"Perte de dialogue, centrale n°2", "Centrale 2 déconnectée"}));
    EXPECT_EQ(levels.first(), 1);
    EXPECT_EQ(status[2], 'D');
    EXPECT_EQ(server->PendingConnectionEvent(2), 'D');

    // The alarm counter restarted at 30 on the loss; the tick that closed counted once.
    for (int tick = 0; tick < 28; ++tick)
        server->Timer_Tempo_ConnexionTimer();
    EXPECT_EQ(status[2], 'D');
    server->Timer_Tempo_ConnexionTimer();
    EXPECT_EQ(status[2], 'A');
    EXPECT_EQ(log.last(), "Alarme communication centrale n°2");
    // One alarm per absence.
    for (int tick = 0; tick < 40; ++tick)
        server->Timer_Tempo_ConnexionTimer();
    EXPECT_EQ(LogCount("Alarme communication centrale n°2"), 1);
}

TEST_F(ControllerEventServerTest, MonitoredControllerThatNeverComesRaisesItsAlarmOnly) {
    for (int tick = 0; tick < 29; ++tick)
        server->Timer_Tempo_ConnexionTimer();
    EXPECT_EQ(status[2], 'D');
    server->Timer_Tempo_ConnexionTimer();
    EXPECT_EQ(status[2], 'A');
    EXPECT_EQ(status[3], 'A');
    EXPECT_EQ(status[4], 'D'); // taken out by "N"
    EXPECT_EQ(status[5], 'D'); // not listed
    EXPECT_EQ(log, (QStringList{"Alarme communication centrale n°2",
                                "Alarme communication centrale n°3"}));

    // Binding afterwards turns the byte back to "C".
    auto controller = Bound(2);
    EXPECT_EQ(status[2], 'C');
}

// What keeps the server answering "BUSY" when a controller's first frame comes.
struct BusyFirstFrameCase {
    const char* name;
    bool frameInProgress;  // the first controller's frame still being processed
    bool siteDatabaseAway; // the connection events wait for the site database
};

void PrintTo(const BusyFirstFrameCase& c, std::ostream* out) {
    *out << c.name;
}

class BusyFirstFrameTest : public EventServerFixture,
                           public ::testing::WithParamInterface<BusyFirstFrameCase> {};

TEST_P(BusyFirstFrameTest, AFirstFrameAnsweredBusyBindsItsControllerAndStopsItsAlarm) {
    const BusyFirstFrameCase& c = GetParam();
    // Controller 5 is monitored too and never comes.
    monitored.SetController(5, "Quai", "7777");
    monitored.SetControllerMonitoring(5, 'O');
    holdFrames = c.frameInProgress;
    refusingEvents = c.siteDatabaseAway;
    auto first = Connect("127.0.0.2");
    first->SetBusyRetry(10, 0);
    first->SendRaw(Short(2));
    ASSERT_TRUE(WaitFor([&] { return status[2] == 'C'; }));
    // Its connection event waits for the next tick (manual here), or for the frame in progress,
    // or for the site database: every piece of data is answered "BUSY" meanwhile.
    ASSERT_TRUE(server->IsConnectionEventTimerArmed());
    if (c.frameInProgress)
        ASSERT_TRUE(server->IsBusy());
    else
        ASSERT_TRUE(WaitFor([&] { return !server->IsBusy(); }));
    const qsizetype handedBefore = handed.size();

    auto second = Connect("127.0.0.3");
    second->SetBusyRetry(10, 0);
    second->SendRaw(Short(3));
    ASSERT_TRUE(second->WaitForAnswers(1));
    EXPECT_EQ(second->Answers().first().kind, Kind::Busy);
    // Bound by that frame, though it was neither processed nor acknowledged.
    EXPECT_EQ(status[3], 'C');
    EXPECT_EQ(server->PendingConnectionEvent(3), 'C');
    EXPECT_EQ(monitored.Entry(3).alarmCounter, 0);
    EXPECT_TRUE(log.contains("Centrale 3 connectée 127.0.0.3"));
    for (const HandedFrame& frame : handed.mid(handedBefore))
        EXPECT_EQ(frame.connection, 0u) << "a frame answered BUSY was processed";

    // Past the communication alarm's delay, both answered meanwhile: the controller that never
    // came gets its alarm, the connected ones none.
    for (int tick = 0; tick < 30; ++tick) {
        server->Timer_Tempo_ConnexionTimer();
        if (tick == 15) {
            first->ClearAnswers();
            second->ClearAnswers();
            first->SendPoll();
            second->SendPoll();
            ASSERT_TRUE(first->WaitForAnswers(1));
            ASSERT_TRUE(second->WaitForAnswers(1));
        }
    }
    EXPECT_EQ(LogCount("Alarme communication centrale n°5"), 1);
    EXPECT_EQ(LogCount("Alarme communication centrale n°2"), 0);
    EXPECT_EQ(LogCount("Alarme communication centrale n°3"), 0);
    EXPECT_EQ(status[2], 'C');
    EXPECT_EQ(status[3], 'C');
    EXPECT_EQ(status[5], 'A');

    // Once the server is free, the frame sent again is processed and acknowledged.
    refusingEvents = false;
    for (auto& promise : held)
        Finish(*promise, true);
    held.clear();
    holdFrames = false;
    EventControllerSimulator::Settle();
    server->Timer_Def_CentTimer();
    ASSERT_FALSE(server->IsConnectionEventTimerArmed());
    second->ClearAnswers();
    second->SendEvent(Short(3, 7777, 2));
    ASSERT_TRUE(second->WaitForAcknowledgement());
}

INSTANTIATE_TEST_SUITE_P(Busy, BusyFirstFrameTest,
                         ::testing::Values(BusyFirstFrameCase{"ConnectionEvent", false, false},
                                           BusyFirstFrameCase{"FrameInProgress", true, false},
                                           BusyFirstFrameCase{"SiteDatabaseAway", false, true}),
                         [](const ::testing::TestParamInfo<BusyFirstFrameCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ControllerEventServerTest, ConnectionEventsReachProcessEventWithTheirTwentyTwoBytes) {
    holdFrames = true;
    auto controller = Connect();
    controller->SendEvent(Short(2));
    ASSERT_TRUE(WaitFor([&] { return held.size() == 1; }));
    EXPECT_EQ(server->PendingConnectionEvent(2), 'C');
    EXPECT_TRUE(server->IsConnectionEventTimerArmed());

    // No connection event while a frame is processed.
    server->Timer_Def_CentTimer();
    EXPECT_EQ(handed.size(), 1);
    ReleaseHeld();
    ASSERT_TRUE(controller->WaitForAcknowledgement());

    // While the timer is armed every poll is answered "BUSY".
    controller->ClearAnswers();
    controller->SendPoll();
    ASSERT_TRUE(controller->WaitForAnswers(1));
    EXPECT_EQ(controller->Answers().first().kind, Kind::Busy);

    server->Timer_Def_CentTimer();
    ASSERT_EQ(handed.size(), 2);
    EXPECT_EQ(handed[1].connection, 0u);
    EXPECT_EQ(handed[1].frame, Bytes({14, 12, 26, 15, 4,  27, 0x00, 0x00, 0x1E, 0x61, 2,
                                      0,  0,  22, 3,  18, 0,  0,    2,    0,    0,    0}));
    EXPECT_FALSE(server->IsConnectionEventTimerArmed());
    EXPECT_EQ(server->PendingConnectionEvent(2), 0);

    controller->Disconnect();
    ASSERT_TRUE(WaitFor([&] { return status[2] == 'D'; }));
    EXPECT_EQ(log.last(), "Centrale 2 déconnectée");
    server->Timer_Def_CentTimer();
    ASSERT_EQ(handed.size(), 3);
    EXPECT_EQ(handed[2].frame[15], 17);
    EXPECT_EQ(handed[2].frame.size(), 22);
}

TEST_F(ControllerEventServerTest, FrameOfAClosedConnectionIsNeverAcknowledgedOnTheNextOne) {
    holdFrames = true;
    auto first = Connect();
    first->SendEvent(Short(2));
    ASSERT_TRUE(WaitFor([&] { return held.size() == 1; }));
    first->Disconnect();
    ASSERT_TRUE(WaitFor([&] { return status[2] == 'D'; }));

    // The new connection gets the freed slot; the old frame's end writes nothing to it.
    auto second = Connect();
    ReleaseHeld();
    EventControllerSimulator::Settle();
    EXPECT_TRUE(second->ReceivedBytes().isEmpty());
    EXPECT_FALSE(server->IsBusy());
    second->SendPoll();
    ASSERT_TRUE(second->WaitForAnswers(1));
    // Timer_Def_Cent still holds the connection events: "BUSY" until they are raised.
    EXPECT_EQ(second->Answers().first().kind, Kind::Busy);
}

TEST_F(ControllerEventServerTest, FrameWhoseProcessingFailedStaysUnacknowledged) {
    auto controller = Bound(2);
    processResult = false;
    controller->ClearAnswers();
    controller->SetBusyRetry(10, 0);
    controller->SendRaw(Short(2, 7777, 2));
    ASSERT_TRUE(WaitFor([&] { return handed.size() == 3; }));
    EventControllerSimulator::Settle();
    EXPECT_TRUE(controller->ReceivedBytes().isEmpty());
    EXPECT_FALSE(server->IsBusy());

    processResult = true;
    controller->SendEvent(Short(2, 7777, 2));
    EXPECT_TRUE(controller->WaitForAcknowledgement());
}

TEST_F(ControllerEventServerTest, CloseWaitsForTheFrameInProgressAndSendsItsAcknowledgement) {
    auto controller = Bound(2, "127.0.0.2");
    holdFrames = true;
    controller->ClearAnswers();
    controller->SendRaw(Short(2, 7777, 3));
    ASSERT_TRUE(WaitFor([&] { return held.size() == 1; }));
    // The database thread ends the frame while the main thread is in Close.
    auto promise = held.first();
    std::thread worker([promise] { Finish(*promise, true); });
    EXPECT_TRUE(server->Close());
    worker.join();
    EXPECT_FALSE(server->IsBusy());
    EXPECT_TRUE(controller->WaitForDisconnected());
    EXPECT_EQ(controller->ReceivedBytes(), QByteArray("ACK EVEN") + Bytes({0x02, 0x03, 0x00}));
    EXPECT_EQ(status[2], 'D');
    EXPECT_FALSE(server->IsOpen());
}

TEST_F(ControllerEventServerTest, ResetConnectionsForgetsRejectedAddresses) {
    auto refused = Connect("127.0.0.7");
    refused->SendRaw(Short(11));
    ASSERT_TRUE(refused->WaitForDisconnected());
    ASSERT_TRUE(server->IsRejectedAddress("127.0.0.7"));
    server->Close();
    server->ResetConnections();
    EXPECT_FALSE(server->IsRejectedAddress("127.0.0.7"));
}

// --- Peer check --------------------------------------------------------------------------------

class PeerCheckTest : public EventServerFixture {
protected:
    void SetUp() override {
        EventServerFixture::SetUp();
        monitored.SetAddress(2, "127.0.0.2");
        server->SetCheckControllerPeers(true);
    }
};

TEST_F(PeerCheckTest, AStrangersConnectionIsClosedAtAcceptAndLoggedOnce) {
    // A forged first frame from an address that is no controller's never reaches the
    // identification: closed at accept, before it takes a slot, one line for the address.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto forger = RawConnection("127.0.0.9", server->Port());
        forger->write(Short(2));
        EXPECT_TRUE(ClosedByServer(*forger)) << attempt;
    }
    EXPECT_EQ(log, QStringList{"Connexions centrales refusées : 1 (adresse d'aucune centrale 1) ; "
                               "adresses 1 : 127.0.0.9"});
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_EQ(server->ActiveConnectionCount(), 0);

    auto genuine = Bound(2, "127.0.0.2");
    EXPECT_EQ(status[2], 'C');
    // The count of the others goes out with the server.
    server->Close();
    EXPECT_EQ(LogCount("Connexions centrales refusées : 1 (adresse d'aucune centrale 1) ; "
                       "adresses 1 : 127.0.0.9"),
              2);
}

TEST_F(PeerCheckTest, AControllersAddressMayClaimOnlyItsOwnNumber) {
    monitored.SetAddress(3, "127.0.0.3");
    auto impostor = Connect("127.0.0.3");
    impostor->SendRaw(Short(2));
    EXPECT_TRUE(impostor->WaitForDisconnected());
    EXPECT_EQ(log, QStringList{"Erreur centrale n° 2 : 127.0.0.3"});
    EXPECT_EQ(status[2], 'D');

    // No address in IDENTIFICATION: nobody may claim the controller.
    monitored.SetAddress(3, QString());
    auto noAddress = std::make_unique<EventControllerSimulator>();
    noAddress->SetLocalAddress(QHostAddress("127.0.0.3"));
    ASSERT_TRUE(noAddress->ConnectTo(server->Port()));
    EXPECT_TRUE(noAddress->WaitForDisconnected());

    auto genuine = Bound(2, "127.0.0.2");
    EXPECT_EQ(status[2], 'C');
}

TEST_F(PeerCheckTest, TenIdleStrangersDoNotKeepTheControllerOut) {
    std::vector<std::unique_ptr<QTcpSocket>> strangers;
    for (int i = 0; i < 10; ++i)
        strangers.push_back(
            RawConnection(QStringLiteral("127.0.0.%1").arg(20 + i), server->Port()));
    for (auto& stranger : strangers)
        EXPECT_TRUE(ClosedByServer(*stranger));
    EXPECT_EQ(server->ActiveConnectionCount(), 0);
    for (int slot = 0; slot < ControllerConnectionTable::Size; ++slot)
        EXPECT_TRUE(server->Connections().Slot(slot).IsFree()) << slot;
    auto genuine = Bound(2, "127.0.0.2");
    EXPECT_EQ(status[2], 'C');

    // The controller's own address is bounded too: one connection more than its controllers.
    // A newcomer is closed while the other has its time to identify itself, then takes the
    // place of the one that sent nothing.
    qint64 now = 0;
    server->SetClock([&now] { return now; });
    auto second = RawConnection("127.0.0.2", server->Port());
    ASSERT_TRUE(WaitFor([&] { return server->ActiveConnectionCount() == 2; }));
    now += ControllerEventServer::DefaultIdentificationMs - 1;
    auto early = RawConnection("127.0.0.2", server->Port());
    EXPECT_TRUE(ClosedByServer(*early));
    EXPECT_EQ(second->state(), QAbstractSocket::ConnectedState);
    now += 1;
    auto third = RawConnection("127.0.0.2", server->Port());
    EXPECT_TRUE(ClosedByServer(*second));
    EXPECT_EQ(third->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(server->ActiveConnectionCount(), 2);
    EXPECT_EQ(status[2], 'C');
}

TEST_F(PeerCheckTest, LaterFramesMustCarryTheBoundNumberAndSiteCode) {
    auto controller = Bound(2, "127.0.0.2");
    controller->SendEvent(Short(2, 7777, 2));
    ASSERT_TRUE(controller->WaitForAcknowledgement());

    const auto before = handed.size();
    controller->SendRaw(Short(2, 9999, 3));
    EXPECT_TRUE(controller->WaitForDisconnected());
    EXPECT_EQ(LogCount("Erreur code site : 9999, centrale n° 2"), 1);
    EXPECT_EQ(handed.size(), before);

    auto again = Bound(2, "127.0.0.2");
    const auto bound = handed.size();
    again->SendRaw(Short(3, 7777, 4));
    EXPECT_TRUE(again->WaitForDisconnected());
    EXPECT_EQ(handed.size(), bound);
    EXPECT_EQ(log.last(), "Centrale 2 déconnectée");
}

// A guesser reconnecting from one address with a new code each time: every wrong code is
// refused as it is (closed, no answer, nothing kept); after five the claim is held and only one
// try in each third of a minute is judged, the right code included; the rest are turned away
// the same way. One line for the first wrong code, one for the hold, the rest counted in the
// minute's line.
TEST_F(ControllerEventServerTest, SiteCodeGuessingIsRefusedHeldToAFewTriesAMinuteAndCounted) {
    qint64 now = 0;
    server->SetClock([&now] { return now; });
    // The answer to the guess: empty when the server closed the connection without one.
    const auto guess = [this](int code) {
        QByteArray answer;
        {
            auto guesser = RawConnection("127.0.0.9", server->Port());
            guesser->write(Short(2, code));
            EXPECT_TRUE(ClosedByServer(*guesser)) << code;
            answer = guesser->readAll();
        }
        WaitFor([this] { return server->ActiveConnectionCount() == 0; });
        return answer;
    };
    for (int code = 1000; code < 1050; ++code)
        EXPECT_EQ(guess(code), QByteArray()) << code;
    EXPECT_TRUE(server->Throttle().IsBlocked("127.0.0.9", 2));
    EXPECT_EQ(handed.size(), 0);
    EXPECT_EQ(status[2], ControllerEventServer::HeldState);
    EXPECT_EQ(log, (QStringList{"Erreur code site : 1000, centrale n° 2",
                                "Codes site erronés répétés pour la centrale n° 2 depuis "
                                "127.0.0.9 : 3 identifications par minute au plus depuis cette "
                                "adresse"}));

    // The right code is turned away too while the third's place is spent, unanswered; the
    // next minute it binds.
    EXPECT_EQ(guess(7777), QByteArray());
    EXPECT_EQ(handed.size(), 0);
    now += AddressThrottle::DefaultWindowMs;
    auto genuine = Bound(2, "127.0.0.9");
    EXPECT_EQ(status[2], 'C');
    EXPECT_FALSE(handed.isEmpty());

    // The count of the minute: one line, written when its minute is over or at the close.
    server->Close();
    EXPECT_EQ(LogCount("Connexions centrales refusées : 50 (code site erroné 5, identification "
                       "retenue 45) ; adresses 1 : 127.0.0.9"),
              1)
        << log.join('\n').toStdString();
}

TEST_F(PeerCheckTest, RefusalsFromAThousandAddressesGiveOneLineAMinute) {
    qint64 now = 0;
    server->Refusals().SetClock([&now] { return now; });
    // Strangers across 127.0.0.0/8, each refused at accept; the log's clock stands still.
    const auto address = [](int i) {
        return QStringLiteral("127.%1.%2.%3")
            .arg(1 + i / 62500)
            .arg(i / 250 % 250)
            .arg(i % 250 + 1);
    };
    const auto refuse = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            auto stranger = RawConnection(address(i), server->Port());
            ASSERT_TRUE(ClosedByServer(*stranger)) << i;
        }
    };
    refuse(0, 1000);
    // The first at once, the 999 others counted.
    EXPECT_EQ(log, QStringList{"Connexions centrales refusées : 1 (adresse d'aucune centrale 1) ; "
                               "adresses 1 : 127.1.0.1"});

    now += RefusalCountLog::DefaultPeriodMs - 1;
    server->Refusals().WriteDue();
    EXPECT_EQ(log.size(), 1);
    now += 1;
    server->Refusals().WriteDue();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[1], "Connexions centrales refusées : 999 (adresse d'aucune centrale 999) ; "
                      "adresses 999 : 127.1.0.2, 127.1.0.3, 127.1.0.4, …");

    // The next minute: the same addresses and others, one line at its end.
    refuse(500, 1500);
    EXPECT_EQ(log.size(), 2);
    now += RefusalCountLog::DefaultPeriodMs;
    server->Refusals().WriteDue();
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[2].startsWith("Connexions centrales refusées : 1000 (adresse d'aucune centrale "
                                  "1000) ; adresses 1000 : 127.1.2.1, "))
        << log[2].toStdString();
    EXPECT_EQ(server->ActiveConnectionCount(), 0);
    // The controller is not kept out.
    auto genuine = Bound(2, "127.0.0.2");
    EXPECT_EQ(status[2], 'C');
}

// One controller's wrong site codes refuse that controller's number from its address, not the
// other controllers behind the same address: with the peer check (two controllers at one
// address) and without it (address translation, every controller at one address).
class SharedAddressThrottleTest : public EventServerFixture,
                                  public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        EventServerFixture::SetUp();
        monitored.SetAddress(2, "127.0.0.3");
        monitored.SetAddress(3, "127.0.0.3");
        server->SetCheckControllerPeers(GetParam());
    }
};

TEST_P(SharedAddressThrottleTest, OneControllersWrongCodesDoNotBlockAnotherAtItsAddress) {
    qint64 now = 0;
    server->SetClock([&now] { return now; });
    for (int code = 1000; code < 1000 + AddressThrottle::DefaultLimit; ++code) {
        auto guesser = Connect("127.0.0.3");
        guesser->SendRaw(Short(2, code));
        ASSERT_TRUE(guesser->WaitForDisconnected()) << code;
    }
    EXPECT_TRUE(server->Throttle().IsBlocked("127.0.0.3", 2));
    EXPECT_FALSE(server->Throttle().IsBlocked("127.0.0.3", 3));

    // Controller 3 at the same address connects and stores; 2's wrong codes are still refused
    // unanswered, and its right code binds at the next of the places of the minute.
    auto other = Bound(3, "127.0.0.3");
    EXPECT_EQ(status[3], 'C');
    other->SendEvent(Short(3, 7777, 2));
    EXPECT_TRUE(other->WaitForAcknowledgement());
    const auto before = handed.size();
    auto held = Connect("127.0.0.3");
    held->SendRaw(Short(2, 1234));
    ASSERT_TRUE(held->WaitForDisconnected());
    EXPECT_TRUE(held->Answers().isEmpty());
    EXPECT_EQ(handed.size(), before);
    EXPECT_EQ(status[2], ControllerEventServer::HeldState);
    held.reset();
    ASSERT_TRUE(WaitFor([&] { return server->ActiveConnectionCount() == 1; }));
    now += AddressThrottle::DefaultWindowMs / AddressThrottle::DefaultHeldJudgements;
    auto genuine = Bound(2, "127.0.0.3");
    EXPECT_EQ(status[2], 'C');

    // A new configuration ("R", a new start sequence) lifts the hold.
    server->Close();
    server->ResetConnections();
    EXPECT_FALSE(server->Throttle().IsBlocked("127.0.0.3", 2));
}

INSTANTIATE_TEST_SUITE_P(PeerCheck, SharedAddressThrottleTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "On" : "Off";
                         });

TEST_F(PeerCheckTest, AHeldAddressIsStillAcceptedAndItsControllerBinds) {
    for (int i = 0; i < AddressThrottle::DefaultLimit; ++i)
        server->Throttle().Fail("127.0.0.2", 2);
    ASSERT_TRUE(server->Throttle().IsBlocked("127.0.0.2", 2));
    auto genuine = Bound(2, "127.0.0.2");
    EXPECT_EQ(status[2], 'C');
    EXPECT_TRUE(log.filter("Connexions centrales refusées").isEmpty());
}

// Connections from a controller's address that never identify themselves do not keep the
// controller out: a new connection of the address closes the oldest of them past the grace.
class IdleConnectionsTest : public EventServerFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        EventServerFixture::SetUp();
        monitored.SetAddress(2, "127.0.0.2");
        server->SetCheckControllerPeers(GetParam());
        server->SetIdentificationMs(0);
    }
};

TEST_P(IdleConnectionsTest, IdleConnectionsFromAControllersAddressDoNotKeepItOut) {
    // More than the address may hold (two with the check, the ten slots without it); one polls.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 12; ++i)
        idle.push_back(RawConnection("127.0.0.2", server->Port()));
    idle.back()->write("POLLING");
    EventControllerSimulator::Settle();
    EXPECT_LE(server->ActiveConnectionCount(), ControllerConnectionTable::Size);

    // Its connection takes the place of an idle one: the count of connections stays.
    auto controller = std::make_unique<EventControllerSimulator>();
    controller->SetLocalAddress(QHostAddress("127.0.0.2"));
    ASSERT_TRUE(controller->ConnectTo(server->Port()));
    controller->SendEvent(Short(2));
    ASSERT_TRUE(controller->WaitForAcknowledgement());
    server->Timer_Def_CentTimer();
    EXPECT_EQ(status[2], 'C');
    // The one that polled was closed last: it is still there.
    EXPECT_EQ(idle.back()->state(), QAbstractSocket::ConnectedState);

    // A bound controller is never closed to make room.
    std::vector<std::unique_ptr<QTcpSocket>> more;
    for (int i = 0; i < 12; ++i)
        more.push_back(RawConnection("127.0.0.2", server->Port()));
    EventControllerSimulator::Settle();
    controller->SendEvent(Short(2, 7777, 2));
    EXPECT_TRUE(controller->WaitForAcknowledgement());
    EXPECT_EQ(status[2], 'C');
    EXPECT_LE(server->Gate().Bounds().Count(), ControllerEventServer::TotalConnections);
}

INSTANTIATE_TEST_SUITE_P(PeerCheck, IdleConnectionsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "On" : "Off";
                         });

// A churner at a controller's own address (a shared address translation) who knows no code,
// reopening connections as fast as it can and sending nothing, while the controller connects
// again and again: sending its frame at once, polling first, or sending it 50 ms or a second
// after connecting. Its new connection keeps its place for its time to identify itself, so it
// is bound every time within a few seconds (connecting again, as controllers do, when it was
// closed before its frame was acknowledged).
struct ChurnerCase {
    const char* name;
    bool pollFirst;
    int waitMs; // before the frame
};

class ChurnerTest : public EventServerFixture, public ::testing::WithParamInterface<ChurnerCase> {
protected:
    void SetUp() override {
        EventServerFixture::SetUp();
        monitored.SetAddress(2, "127.0.0.2");
        server->SetCheckControllerPeers(true);
    }
};

TEST_P(ChurnerTest, AReconnectingControllerIsBoundEveryTimeWithinAFewSeconds) {
    const ChurnerCase& c = GetParam();
    constexpr int Reconnections = 4;
    // Within a few seconds, with room for a machine loaded by the tests beside it.
    constexpr qint64 BindWithinMs = 10000;
    Stranger churner(server->Port(), "127.0.0.2", 1000 + Reconnections * (c.waitMs + 1000), 4);
    // The churner is at work before the controller comes.
    QTest::qWait(300);
    qint64 longest = 0;
    int attempts = 0;
    for (int i = 0; i < Reconnections; ++i) {
        server->Timer_Def_CentTimer();
        QElapsedTimer took;
        took.start();
        std::unique_ptr<EventControllerSimulator> controller;
        bool bound = false;
        while (!bound && took.elapsed() < BindWithinMs) {
            ++attempts;
            controller = std::make_unique<EventControllerSimulator>();
            controller->SetBusyRetry(10, 1000);
            controller->SetLocalAddress(QHostAddress("127.0.0.2"));
            if (!controller->ConnectTo(server->Port(), QHostAddress(QHostAddress::LocalHost),
                                       static_cast<int>(BindWithinMs - took.elapsed())))
                break;
            // A connection closed meanwhile is opened again at once, as controllers do.
            if (c.pollFirst) {
                controller->SendPoll();
                WaitFor(
                    [&] { return !controller->Answers().isEmpty() || !controller->IsConnected(); });
            }
            if (c.waitMs > 0)
                WaitFor([&] { return !controller->IsConnected(); }, c.waitMs);
            if (!controller->IsConnected())
                continue;
            controller->SendEvent(Short(2, 7777, static_cast<quint16>(i + 1)));
            WaitFor(
                [&] { return controller->Count(Kind::AckEven) > 0 || !controller->IsConnected(); },
                static_cast<int>(std::max<qint64>(1, BindWithinMs - took.elapsed())));
            bound = controller->Count(Kind::AckEven) > 0;
        }
        EXPECT_TRUE(bound) << "reconnection " << i;
        longest = std::max(longest, took.elapsed());
        EXPECT_EQ(status[2], bound ? 'C' : 'D') << i;
        controller.reset();
        ASSERT_TRUE(WaitFor([&] { return status[2] == 'D'; })) << i;
    }
    RecordProperty("attempts", attempts);
    RecordProperty("longest_bind_ms", static_cast<int>(longest));
    const qint64 made = churner.Wait(20000);
    EXPECT_GT(made, 100) << "not much of a churner";
    // Its refusals went to the port's one line a minute, never a line each.
    EXPECT_LE(log.filter("Connexions centrales refusées").size(), 1)
        << log.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Controllers, ChurnerTest,
                         ::testing::Values(ChurnerCase{"SendsAtOnce", false, 0},
                                           ChurnerCase{"PollsFirst", true, 0},
                                           ChurnerCase{"Waits50Ms", false, 50},
                                           ChurnerCase{"WaitsASecond", false, 1000}),
                         [](const ::testing::TestParamInfo<ChurnerCase>& info) {
                             return info.param.name;
                         });

// A stranger's address connecting and closing as fast as two processes can: the server takes
// the refused connections a few milliseconds at a time, so the event loop keeps ticking (before,
// one turn took them all, for seconds under such a flood), and the controller binds after.
// The gap between two ticks is counted in the loop's own processor time: a turn that takes the
// whole flood works all along, while a busy machine that does not run the loop for a while
// adds nothing to it.
TEST_F(PeerCheckTest, AFloodOfRefusedConnectionsLeavesTheEventLoopTicking) {
    constexpr int SpanMs = 2000;
    ForeignFlood flood(server->Port(), 2, 100000000, SpanMs, geteuid(), getegid(), "127.0.0.9");
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longestGap = 0;
    qint64 lastCpu = test::ThreadCpuMs();
    qint64 longestCpuGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const qint64 cpu = test::ThreadCpuMs();
        longestGap = std::max(longestGap, now - last);
        longestCpuGap = std::max(longestCpuGap, cpu - lastCpu);
        last = now;
        lastCpu = cpu;
    });
    tick.start(10);
    const qint64 made = flood.Wait(SpanMs + 5000);
    tick.stop();
    RecordProperty("longest_gap_ms", static_cast<int>(longestGap));
    RecordProperty("longest_processor_gap_ms", static_cast<int>(longestCpuGap));
    RecordProperty("flood_connections", static_cast<int>(made));
    // Taken at a measured pace, the flood soon waits on the system's queue: a few hundred
    // connections at least, thousands when the machine is quiet.
    EXPECT_GT(made, 200) << "not much of a flood";
    EXPECT_LT(longestCpuGap, 150) << "longest gap on the clock: " << longestGap << " ms";
    EXPECT_LE(log.filter("Connexions centrales refusées").size(), 1);
    auto genuine = Bound(2, "127.0.0.2");
    EXPECT_EQ(status[2], 'C');
}

TEST_F(ControllerEventServerTest, WithoutThePeerCheckLaterFramesAreNotCheckedAgain) {
    auto controller = Bound(2);
    controller->SendEvent(Short(5, 1, 2));
    EXPECT_TRUE(controller->WaitForAcknowledgement());
}

TEST(ControllerEventServerSettings, PeerCheckIsOnUnlessTheMachineSettingTurnsItOff) {
    const QString key = ControllerEventServer::SettingsKey;
    Registry::DeleteKey(Registry::Root::Machine, key);
    EXPECT_TRUE(ControllerEventServer::ReadCheckControllerPeers());
    EXPECT_FALSE(ControllerEventServer::ReadCheckControllerPeers(false))
        << "a caller may take another default";
    MonitoredControllerTable table;
    EXPECT_TRUE(ControllerEventServer(table, {}).CheckControllerPeers());
    for (const char* on : {"1", "true", "O"}) {
        Registry::WriteValue(Registry::Root::Machine, key, "CheckControllerPeers", on);
        EXPECT_TRUE(ControllerEventServer::ReadCheckControllerPeers()) << on;
    }
    Registry::WriteValue(Registry::Root::Machine, key, "CheckControllerPeers", "0");
    EXPECT_FALSE(ControllerEventServer::ReadCheckControllerPeers());
    Registry::DeleteKey(Registry::Root::Machine, key);
}

} // namespace
} // namespace tess::test
