// The local command port of the real service: status, stop, restart, gateway login, peers.
#include "tests/centralisation/ServiceFixture.h"

#include "common/net/LoopbackPeerAccount.h"
#include "common/net/SuiteAccounts.h"
#include "tests/simulators/EventControllerSimulator.h"
#include "tests/support/ConnectionFlood.h"
#include "tests/support/ForeignAccount.h"
#include "tests/support/PeerAccountTable.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tess {
namespace {

using test::CommandClient;
using test::WaitFor;

class CommandPortTest : public test::ServiceFixture {
protected:
    // A running service whose first start sequence has opened the controller server.
    void StartRunning() {
        AddConnexion("O");
        MakeService();
        ASSERT_TRUE(WaitForSequences(1));
        ASSERT_TRUE(service_->ControllerServer().IsOpen());
    }

    // The port's account check with every connection but those from `realPorts` standing for
    // another account (`uid`), allowed to drive the suite or not; those are looked up for real.
    void StandInAccount(const QSet<quint16>& realPorts, uint uid, bool allowed) {
        service_->CommandPort().SetAccountCheck(
            [realPorts, uid](const LocalCommandPort::Connection& peer) -> std::optional<uint> {
                if (realPorts.contains(peer.peerPort))
                    return LoopbackPeerAccount::Find(peer);
                return uid;
            },
            [uid, allowed](uint account) {
                return account == uid ? allowed : SuiteAccounts::MayDriveTheSuite(account);
            });
    }

    // A client of this process's own account whose port is known before it connects.
    struct OwnClient {
        QTcpSocket socket;
        OwnClient() { socket.bind(QHostAddress::LocalHost, 0); }
        quint16 Port() const { return socket.localPort(); }
        QByteArray Ask(quint16 port, const QByteArray& bytes, int expected) {
            socket.connectToHost(QHostAddress::LocalHost, port);
            QByteArray answer;
            if (!socket.waitForConnected(3000))
                return answer;
            socket.write(bytes);
            WaitFor([&] {
                answer += socket.readAll();
                return answer.size() >= expected;
            });
            return answer;
        }
    };

    bool DatabasesOpen() {
        return service_->Database().Run([](DatabaseSession& session) {
            return session.cnxApplication().isOpen() || session.IBDatabase1().isOpen() ||
                   session.IsEventCatalogueOpen();
        });
    }
};

TEST_F(CommandPortTest, StatusAndCommandInOnePieceGivesOnlyTheStatus) {
    StartRunning();
    CommandClient client(service_->CommandPort().Port());
    EXPECT_EQ(client.SendAndListen("CM"), QByteArray("CDDDDDDDDDD"));
    EXPECT_FALSE(service_->IsStartTimerArmed());
    EXPECT_EQ(CountLog("Commande marche centralisation"), 0);
}

TEST_F(CommandPortTest, StopEchoesClosesTheDatabasesAndTheServerAndLogsOnlyWhatItStopped) {
    StartRunning();
    CommandClient client(service_->CommandPort().Port());
    EXPECT_EQ(client.Ask("A", 1), QByteArray("A"));
    EXPECT_FALSE(DatabasesOpen());
    EXPECT_FALSE(service_->ControllerServer().IsOpen());
    EXPECT_EQ(client.Ask("C", 11), QByteArray("DDDDDDDDDDD"));
    EXPECT_EQ(LogTexts().mid(2),
              (QStringList{"Serveur centralisation arrêté", "Commande arrêt centralisation"}));

    // Already stopped: the echo and text 270 again, no text 204, and nothing restarts.
    EXPECT_EQ(client.Ask("A", 1), QByteArray("A"));
    EXPECT_EQ(CountLog("Commande arrêt centralisation"), 2);
    EXPECT_EQ(CountLog("Serveur centralisation arrêté"), 1);
    EXPECT_FALSE(service_->IsStartTimerArmed());
}

TEST_F(CommandPortTest, ReloadEchoesAndRestartsTheServerOneTickLaterTwoWhenItWasOpen) {
    StartRunning();
    CommandClient client(service_->CommandPort().Port());
    EXPECT_EQ(client.Ask("R", 1), QByteArray("R"));
    ASSERT_TRUE(WaitForSequences(2));
    // The first tick only let the controllers go; the second one started again.
    EXPECT_EQ(LogTexts().mid(2),
              (QStringList{"Commande relance centralisation", "Serveur centralisation arrêté",
                           "Serveur centralisation lancé"}));
    EXPECT_EQ(client.Ask("C", 11), QByteArray("CDDDDDDDDDD"));

    // With the server stopped, the very next tick starts it.
    client.Ask("A", 1);
    EXPECT_EQ(client.Ask("M", 1), QByteArray("M"));
    ASSERT_TRUE(WaitForSequences(3));
    EXPECT_EQ(LogTexts().mid(5),
              (QStringList{"Serveur centralisation arrêté", "Commande arrêt centralisation",
                           "Commande marche centralisation", "Serveur centralisation lancé"}));
    EXPECT_TRUE(DatabasesOpen());
}

TEST_F(CommandPortTest, ACommandDuringTheFirstDelayKeepsTheFirstExpiry) {
    parameters_.startDelayMs = 60000;
    AddConnexion("O");
    MakeService();
    CommandClient client(service_->CommandPort().Port());
    EXPECT_EQ(client.Ask("R", 1), QByteArray("R"));
    EXPECT_TRUE(service_->IsStartTimerArmed());
    EXPECT_EQ(service_->StartTimerInterval(), 60000);
    EXPECT_EQ(sequences_, 0);
}

TEST_F(CommandPortTest, TheGatewayLoginIsNeverAnsweredAndItsDataIsNoCommand) {
    StartRunning();
    CommandClient gateway(service_->CommandPort().Port());
    EXPECT_EQ(gateway.SendAndListen(QByteArray("LOGIN FRONTAL\0", 14)), QByteArray());
    EXPECT_EQ(gateway.SendAndListen("C"), QByteArray());
    EXPECT_EQ(gateway.SendAndListen("A"), QByteArray());
    EXPECT_TRUE(service_->ControllerServer().IsOpen());
    const int gatewayId = service_->CommandPort().GatewayConnection();
    EXPECT_NE(gatewayId, 0);

    // Records reach the gateway, from the database thread too.
    service_->Database().Run([&](DatabaseSession&) {
        service_->SendToLocalClient("RECORD", service_->CommandPort().GatewayConnection());
    });
    EXPECT_EQ(gateway.Ask("", 6), QByteArray("RECORD"));

    // Another client is answered as usual; its later login takes the gateway's place, and
    // the former gateway's data is a command again.
    CommandClient other(service_->CommandPort().Port());
    EXPECT_EQ(other.Ask("C", 11), QByteArray("CDDDDDDDDDD"));
    EXPECT_EQ(other.SendAndListen("xxLOGIN FRONTALyy"), QByteArray());
    EXPECT_NE(service_->CommandPort().GatewayConnection(), gatewayId);
    EXPECT_EQ(gateway.Ask("C", 11), QByteArray("CDDDDDDDDDD"));
}

// A connection logs in while the gateway is connected (a member of the group playing the
// gateway), takes the records, and goes: the gateway's connection, still open, is fed again.
// Two logins on top of it: the newest wins, and each closing hands back to the one before.
TEST_F(CommandPortTest, TheOlderGatewayConnectionIsFedAgainWhenTheNewerCloses) {
    MakeService();
    LocalCommandPort& port = service_->CommandPort();
    CommandClient gateway(port.Port());
    gateway.SendAndListen("LOGIN FRONTAL");
    const int gatewayId = port.GatewayConnection();
    ASSERT_NE(gatewayId, 0);
    int secondId = 0;
    {
        CommandClient impostor(port.Port());
        impostor.SendAndListen("LOGIN FRONTAL");
        secondId = port.GatewayConnection();
        ASSERT_NE(secondId, gatewayId);
        {
            CommandClient third(port.Port());
            third.SendAndListen("LOGIN FRONTAL");
            ASSERT_NE(port.GatewayConnection(), secondId);
            service_->SendToLocalClient("THIRD1", port.GatewayConnection());
            EXPECT_EQ(third.Ask("", 6), QByteArray("THIRD1"));
        }
        ASSERT_TRUE(WaitFor([&] { return port.GatewayConnection() == secondId; }));
        service_->SendToLocalClient("SECOND", port.GatewayConnection());
        EXPECT_EQ(impostor.Ask("", 6), QByteArray("SECOND"));
    }
    ASSERT_TRUE(WaitFor([&] { return port.GatewayConnection() == gatewayId; }));
    service_->SendToLocalClient("RECORD", port.GatewayConnection());
    EXPECT_EQ(gateway.Ask("", 6), QByteArray("RECORD"));
}

TEST_F(CommandPortTest, TheGatewaysDisconnectionEndsItsRecords) {
    MakeService();
    {
        CommandClient gateway(service_->CommandPort().Port());
        gateway.SendAndListen("LOGIN FRONTAL");
        EXPECT_NE(service_->CommandPort().GatewayConnection(), 0);
    }
    EXPECT_TRUE(WaitFor([&] { return service_->CommandPort().GatewayConnection() == 0; }));
}

// 127.0.0.2 is this computer too: its peer is judged by its account like any other (the test's
// own here, which may drive the suite), never by its address.
TEST_F(CommandPortTest, APeerFromAnotherLoopbackAddressIsJudgedByItsAccount) {
    MakeService();
    CommandClient second(service_->CommandPort().Port(), QHostAddress("127.0.0.2"));
    EXPECT_EQ(second.Ask("C", 11), QByteArray("DDDDDDDDDDD"));
    EXPECT_EQ(service_->CommandPort().Refusals().PortRefusals(), 0);
}

TEST_F(CommandPortTest, AnotherAccountIsClosedAtOnceAndCountedForThePort) {
    StartRunning();
    // Every connection stands for the account 65534 (nobody), which may not drive the suite.
    StandInAccount({}, 65534, false);
    for (const QByteArray& command : {QByteArray("A"), QByteArray("LOGIN FRONTAL")}) {
        CommandClient stranger(service_->CommandPort().Port());
        stranger.SendAndListen(command, 50);
        EXPECT_TRUE(stranger.WaitClosed());
    }
    EXPECT_EQ(service_->CommandPort().ConnectionCount(), 0);
    EXPECT_EQ(service_->CommandPort().GatewayConnection(), 0);
    EXPECT_TRUE(service_->ControllerServer().IsOpen()) << "the stop was obeyed";
    EXPECT_EQ(CountLog("Commande arrêt centralisation"), 0);
    // The first refusal at once, the second counted for the minute.
    const QString account = QStringLiteral("%1 (65534)").arg(SuiteAccounts::AccountName(65534));
    EXPECT_EQ(LogStartingWith(LocalCommandPort::RefusalTitle),
              QStringList{QStringLiteral("Connexions au port de commande refusées : 1 (compte non "
                                         "autorisé 1) ; adresses 1 : 127.0.0.1 ; comptes 1 : %1")
                              .arg(account)});
    EXPECT_EQ(service_->CommandPort().Refusals().PortRefusals(), 2);
}

// Two accounts for real: the service runs as root, its peer is a process of the account nobody.
// The port's own check asks the kernel about the peer's end of the connection: nobody is
// refused (root, the server's end, would be allowed), root's own client is answered.
TEST_F(CommandPortTest, ThePeersAccountIsLookedUpForRealAndTellsAStrangerFromRoot) {
    if (!test::ForeignAccount::CanSwitch())
        GTEST_SKIP() << "playing another account needs root";
    ASSERT_FALSE(SuiteAccounts::MayDriveTheSuite(test::ForeignAccount::NobodyUid));
    StartRunning();
    test::ForeignClient stranger(service_->CommandPort().Port(), "A", 1, 3000);
    ASSERT_TRUE(stranger.Wait());
    EXPECT_TRUE(stranger.Connected());
    EXPECT_TRUE(stranger.ClosedByServer());
    EXPECT_EQ(stranger.Answer(), QByteArray());
    EXPECT_TRUE(service_->ControllerServer().IsOpen()) << "the stranger's stop was obeyed";
    EXPECT_EQ(CountLog("Commande arrêt centralisation"), 0);
    // The refusal is closed on the accepting thread and counted on the port's: its line may
    // come a moment after the stranger saw the close.
    WaitFor([&] { return !LogStartingWith(LocalCommandPort::RefusalTitle).isEmpty(); }, 30000);
    const QStringList refusals = LogStartingWith(LocalCommandPort::RefusalTitle);
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_TRUE(
        refusals[0].endsWith(QStringLiteral("comptes 1 : %1 (65534)")
                                 .arg(SuiteAccounts::AccountName(test::ForeignAccount::NobodyUid))))
        << refusals[0].toStdString();

    CommandClient own(service_->CommandPort().Port());
    EXPECT_EQ(own.Ask("C", 11), QByteArray("CDDDDDDDDDD"));
    EXPECT_EQ(service_->CommandPort().Refusals().PortRefusals(), 1);
}

// A thousand accounts refused (a stand-in account per connection, the minute shortened to
// 400 ms): every refusal counted, in about one line a period, never one per account.
TEST_F(CommandPortTest, RefusalsOfAThousandAccountsAreCountedInOneLineAPeriod) {
    MakeService();
    LocalCommandPort& port = service_->CommandPort();
    port.Refusals().SetPeriodMs(400);
    port.SetAccountCheck(
        [](const LocalCommandPort::Connection& peer) -> std::optional<uint> {
            return 100000 + peer.peerPort;
        },
        [](uint) { return false; });
    QElapsedTimer elapsed;
    elapsed.start();
    {
        test::ConnectionFlood flood(port.Port(), 1000, QHostAddress::LocalHost, [&] {
            return static_cast<int>(port.Refusals().PortRefusals());
        });
        ASSERT_TRUE(WaitFor([&] { return port.Refusals().PortRefusals() == 1000; }, 20000));
    }
    const qint64 periods = elapsed.elapsed() / 400 + 1;
    QTest::qWait(600);
    const QStringList lines = LogStartingWith(LocalCommandPort::RefusalTitle);
    ASSERT_GE(lines.size(), 2);
    EXPECT_LE(lines.size(), periods + 1);
    static const QRegularExpression Line(
        "^Connexions au port de commande refusées : (\\d+) \\(compte non autorisé \\1\\) ; "
        "adresses 1 : 127\\.0\\.0\\.1 ; comptes (\\d+) : [^;]*$");
    int total = 0;
    int accounts = 0;
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = Line.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        total += match.captured(1).toInt();
        accounts += match.captured(2).toInt();
    }
    EXPECT_EQ(total, 1000);
    EXPECT_EQ(accounts, 1000) << "each account once, in the period it came";
    EXPECT_EQ(port.ConnectionCount(), 0);
}

// Local connections of another account, four processes connecting and closing as fast as they
// can, while a controller sends its events one after the other: the controller's events go on
// being acknowledged through the flood, and root's status query is answered, at the latest once
// the flood is over. How fast, against the quiet pace and for root's wait, is measured by
// bench_command_port: on a busy machine the refusals' share of the processor varies too much
// for a figure here.
TEST_F(CommandPortTest, AFloodOfRefusedLocalConnectionsLeavesAControllersEventsFlowing) {
    if (!test::ForeignAccount::CanSwitch())
        GTEST_SKIP() << "playing another account needs root";
    ASSERT_TRUE(site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE, CENT_COD_SITE) "
                           "VALUES (2, 'Hall', 7777)"));
    AddConnexion("O");
    MakeService(false);
    service_->SetEventProcessor([](DatabaseSession&, const QByteArray&, int) {});
    service_->ServiceStart();
    ASSERT_TRUE(WaitForSequences(1));
    ASSERT_TRUE(service_->ControllerServer().IsOpen());

    test::EventControllerSimulator controller;
    controller.SetBusyRetry(5, 1000);
    ASSERT_TRUE(controller.ConnectTo(service_->ControllerServer().Port()));
    int acknowledged = 0;
    quint16 counter = 0;
    const auto next = [&] {
        test::EventControllerSimulator::EventFields fields;
        fields.controller = 2;
        fields.siteCode = 7777;
        fields.counter = ++counter;
        controller.SendEvent(test::EventControllerSimulator::ShortFrame(fields));
    };
    QObject::connect(&controller, &test::EventControllerSimulator::AnswerReceived, &controller,
                     [&](const test::EventControllerSimulator::Answer& answer) {
                         if (answer.kind == test::EventControllerSimulator::Answer::Kind::AckEven) {
                             ++acknowledged;
                             next();
                         }
                     });
    next();
    constexpr int SpanMs = 3000;
    QTest::qWait(SpanMs);
    const int quiet = acknowledged;
    ASSERT_GT(quiet, 10);

    test::ForeignFlood flood(service_->CommandPort().Port(), 4, 1000000, SpanMs);
    acknowledged = 0;
    QElapsedTimer asked;
    asked.start();
    CommandClient root(service_->CommandPort().Port());
    // Root's status query waits behind the flood's connections in the system's queue, taken a
    // few milliseconds of them at a time (the flood lasts SpanMs).
    const bool rootAnswered = root.Ask("C", 11, SpanMs + 15000) == QByteArray("CDCDDDDDDDD");
    const qint64 rootWaitMs = asked.elapsed();
    EXPECT_TRUE(rootAnswered);
    RecordProperty("root_answered", rootAnswered ? 1 : 0);
    const qint64 made = flood.Wait(SpanMs + 5000);
    const int underFlood = acknowledged;
    RecordProperty("quiet", quiet);
    RecordProperty("under_flood", underFlood);
    RecordProperty("flood_connections", static_cast<int>(made));
    RecordProperty("root_wait_ms", static_cast<int>(rootWaitMs));
    EXPECT_GT(made, 1000) << "not much of a flood";
    EXPECT_GT(service_->CommandPort().Refusals().PortRefusals(), made / 2);
    EXPECT_GE(underFlood, 10) << underFlood << " events under the flood, " << quiet << " quiet";
    EXPECT_LE(LogStartingWith(LocalCommandPort::RefusalTitle).size(), 2);
}

TEST_F(CommandPortTest, ASpanishServiceLogsARefusedAccountInSpanish) {
    // The log's language is that of StrLangue, for the words written in place as for the
    // numbered texts, whatever the language of the process.
    WriteLanguage("ESP");
    StartRunning();
    StandInAccount({}, 65534, false);
    CommandClient stranger(service_->CommandPort().Port());
    stranger.SendAndListen("A", 50);
    EXPECT_TRUE(stranger.WaitClosed());
    const QString account = QStringLiteral("%1 (65534)").arg(SuiteAccounts::AccountName(65534));
    EXPECT_EQ(LogStartingWith(QString::fromUtf8("Conexiones al puerto de órdenes rechazadas")),
              QStringList{QString::fromUtf8("Conexiones al puerto de órdenes rechazadas : 1 "
                                            "(cuenta no autorizada 1) ; direcciones 1 : "
                                            "127.0.0.1 ; cuentas 1 : %1")
                              .arg(account)})
        << LogTexts().join('\n').toStdString();
    EXPECT_TRUE(LogStartingWith(LocalCommandPort::RefusalTitle).isEmpty());
}

TEST_F(CommandPortTest, ElevenHundredIdleConnectionsLeaveTheRightCommandAnsweredWithoutSpinning) {
    StartRunning();
    LocalCommandPort& port = service_->CommandPort();
    // The flood comes from another account that may drive the suite: its own bound stops it.
    OwnClient own;
    StandInAccount({own.Port()}, 4242, true);
    const double quiet = test::CpuShareWhileRunning(1000);
    test::ConnectionFlood idle(port.Port(), 1100, QHostAddress::LocalHost,
                               [&] { return port.ConnectionCount() + port.Gate().Refused(); });
    ASSERT_EQ(idle.Count(), 1100);
    ASSERT_TRUE(
        WaitFor([&] { return port.ConnectionCount() + port.Gate().Refused() >= 1100; }, 20000));
    EXPECT_EQ(port.ConnectionCount(), LocalCommandPort::ConnectionsPerAccount);
    EXPECT_EQ(LogTexts().filter("trop de connexions").size(), 1);

    // Once the closings are over, the held connections cost nothing: the process takes no more
    // than it took before the flood (the test's own simulators and timers), 5 % at most.
    QTest::qWait(500);
    EXPECT_LT(test::CpuShareWhileRunning(1000), quiet + 0.05);
    EXPECT_EQ(own.Ask(port.Port(), "C", 11), QByteArray("CDDDDDDDDDD"));
}

TEST_F(CommandPortTest, RunningOutOfDescriptorsNeitherSpinsNorClosesThePortForGood) {
    StartRunning();
    LocalCommandPort& port = service_->CommandPort();
    port.Gate().SetCheckMs(100);
    OwnClient own;
    StandInAccount({own.Port()}, 4242, true);
    // Pending in the port's queue, then no descriptor left to accept them with: Qt's server
    // would try again at every turn of the event loop.
    test::ConnectionFlood idle(port.Port(), 30);
    // The process's own share with everything else it runs, for comparison: spinning on the
    // waiting connections would take the whole of a processor, many times that.
    const double quiet = test::CpuShareWhileRunning(1000);
    {
        test::OpenFileSqueeze squeeze(1);
        ASSERT_TRUE(WaitFor([&] { return port.Gate().IsPaused(); }));
        const double squeezed = test::CpuShareWhileRunning(1000);
        EXPECT_LT(squeezed, 2 * quiet + 0.02) << "quiet share " << quiet;
    }
    // Descriptors free again: the port accepts by itself and says so.
    ASSERT_TRUE(WaitFor([&] { return !port.Gate().IsPaused(); }));
    EXPECT_EQ(own.Ask(port.Port(), "C", 11), QByteArray("CDDDDDDDDDD"));
    // Paused once and resumed once. The event port's gate, which looks every second, may see the
    // squeeze too and say so in the same words, its resumption a second later.
    EXPECT_EQ(port.Gate().Pauses(), 1);
    EXPECT_GE(LogTexts().filter("Connexions reprises").size(), 1);
}

// One rule for every peer of this computer, whichever of its addresses it comes from: its
// account (root, the service's, a member of the group); a peer of another host is closed
// whoever it is. The kernel's answers are given for each row.
TEST(LocalCommandPortTest, EveryPeerOfThisComputerIsJudgedByItsAccountAndNoOtherHostComesIn) {
    for (const test::PeerRow& row : test::PeerRows()) {
        SCOPED_TRACE(row.Trace());
        LocalCommandPort port;
        port.SetAccountCheck(
            [&](const LocalCommandPort::Connection&) { return row.account; },
            &test::PeerRow::Allowed,
            [&](const LocalCommandPort::Connection&) { return row.onThisComputer; });
        ASSERT_TRUE(port.Listen(QHostAddress::LocalHost, 0));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port.Port());
        ASSERT_TRUE(client.waitForConnected(3000));
        if (row.onThisComputer && row.AllowedAccount()) {
            EXPECT_TRUE(WaitFor([&] { return port.ConnectionCount() == 1; }));
            EXPECT_FALSE(client.waitForDisconnected(100));
        } else {
            // The port lives on this thread: the events run while the client waits.
            EXPECT_TRUE(
                WaitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
            EXPECT_EQ(port.ConnectionCount(), 0);
        }
    }
}

// Refused connections cost the port's thread nothing: while that thread does not come back to
// its event loop (here the test's own, held by plain calls), two thousand connections of an
// account not allowed are each closed, and a member's connection made meanwhile waits for it
// alone; once the thread is back, the refusals are counted whole and the member's command read.
TEST(LocalCommandPortTest, RefusedConnectionsAreClosedWhileThePortsThreadIsHeldUp) {
    constexpr int Refused = 2000;
    constexpr uint Member = 4242;
    LocalCommandPort port;
    quint16 memberPort = 0;
    port.SetAccountCheck(
        [&memberPort](const LocalCommandPort::Connection& peer) -> std::optional<uint> {
            return peer.peerPort == memberPort ? Member : Member + 1;
        },
        [](uint account) { return account == Member; });
    ASSERT_TRUE(port.Listen(QHostAddress::LocalHost, 0));
    QSignalSpy received(&port, &LocalCommandPort::DataReceived);

    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port.Port());
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto connectOne = [&server] {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);
        return fd;
    };
    std::vector<int> strangers;
    for (int i = 0; i < Refused; ++i)
        strangers.push_back(connectOne());
    // The member's connection, its port known before the command goes.
    const int member = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(member, reinterpret_cast<const sockaddr*>(&own), sizeof own), 0);
    socklen_t length = sizeof own;
    ASSERT_EQ(getsockname(member, reinterpret_cast<sockaddr*>(&own), &length), 0);
    memberPort = ntohs(own.sin_port);
    ASSERT_EQ(connect(member, reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);
    ASSERT_EQ(send(member, "C", 1, 0), 1);

    // Every stranger sees its end closed, the event loop never run.
    QElapsedTimer waited;
    waited.start();
    int closed = 0;
    for (const int fd : strangers) {
        pollfd ready{fd, POLLIN, 0};
        const qint64 left = std::max<qint64>(0, 10000 - waited.elapsed());
        char byte = 0;
        if (poll(&ready, 1, static_cast<int>(left)) == 1 && recv(fd, &byte, 1, 0) <= 0)
            ++closed;
        close(fd);
    }
    EXPECT_EQ(closed, Refused);
    pollfd memberReady{member, POLLIN, 0};
    EXPECT_EQ(poll(&memberReady, 1, 0), 0) << "the member's connection was closed";

    ASSERT_TRUE(WaitFor([&] { return port.Refusals().PortRefusals() == Refused; }))
        << port.Refusals().PortRefusals();
    ASSERT_TRUE(WaitFor([&] { return received.size() == 1; }));
    EXPECT_EQ(received.at(0).at(0).toByteArray(), QByteArray("C"));
    EXPECT_EQ(port.ConnectionCount(), 1);
    close(member);
}

} // namespace
} // namespace tess
