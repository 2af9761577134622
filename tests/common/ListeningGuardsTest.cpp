// What every listening program of the suite shares: connection bounds, the guessing brake, the
// account of a loopback peer and the accounts allowed to drive the suite, the paced accepting,
// the count of refusals per port, the open-file limit, the command key.
#include "common/CommandKey.h"
#include "common/net/AddressThrottle.h"
#include "common/net/ConnectionBounds.h"
#include "common/net/LoopbackPeerAccount.h"
#include "common/net/PacedAccept.h"
#include "common/net/RefusalCountLog.h"
#include "common/net/SuiteAccounts.h"
#include "common/platform/OpenFileLimit.h"
#include "tests/support/ConnectionFlood.h"
#include "tests/support/ForeignAccount.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tess {
namespace {

TEST(ConnectionBoundsTest, TotalAndPerPeerBoundsRefuseBeyondThemAndFreeOnRelease) {
    ConnectionBounds bounds(4, 2);
    struct Step {
        const char* peer;
        bool admitted;
    };
    const Step steps[] = {{"a", true}, {"a", true}, {"a", false}, // a's own bound
                          {"b", true}, {"c", true}, {"c", false}, // the total
                          {"d", false}};
    for (const Step& step : steps)
        EXPECT_EQ(bounds.Admit(step.peer), step.admitted) << step.peer;
    EXPECT_EQ(bounds.Count(), 4);
    EXPECT_EQ(bounds.Count("a"), 2);
    bounds.Release("a");
    EXPECT_TRUE(bounds.Admit("d"));
    EXPECT_FALSE(bounds.Admit("a"));
    bounds.Release("unknown");
    EXPECT_EQ(bounds.Count(), 4) << "a peer never admitted frees nothing";
    bounds.Release("b");
    EXPECT_TRUE(bounds.Admit("b", 1)) << "a bound for this call";
    EXPECT_FALSE(bounds.Admit("e"));
}

TEST(AddressThrottleTest, AFewFailuresWithinTheWindowHoldTheAddressForTheBlockFromTheLast) {
    qint64 now = 0;
    AddressThrottle throttle(3, 60000, 600000, [&now] { return now; });
    EXPECT_FALSE(throttle.Fail("a"));
    EXPECT_FALSE(throttle.Fail("a"));
    // Failures spread over more than the window never add up.
    now += 60000;
    EXPECT_FALSE(throttle.Fail("a"));
    EXPECT_FALSE(throttle.Fail("a"));
    EXPECT_FALSE(throttle.IsBlocked("a"));
    EXPECT_TRUE(throttle.Fail("a"));
    EXPECT_TRUE(throttle.IsBlocked("a"));
    EXPECT_FALSE(throttle.IsBlocked("b")) << "another address is its own";
    now += 599999;
    EXPECT_TRUE(throttle.IsBlocked("a"));
    now += 1;
    EXPECT_FALSE(throttle.IsBlocked("a"));
    EXPECT_FALSE(throttle.Fail("a"));
    EXPECT_FALSE(throttle.Fail("a"));
    EXPECT_TRUE(throttle.Fail("a"));
    // A failure while held holds it again, for the whole block.
    now += 599999;
    EXPECT_TRUE(throttle.Fail("a"));
    now += 599999;
    EXPECT_TRUE(throttle.IsBlocked("a"));
    now += 1;
    EXPECT_FALSE(throttle.IsBlocked("a"));
    EXPECT_FALSE(throttle.Fail("a")) << "counted from nothing after the block";
    throttle.Clear();
    EXPECT_FALSE(throttle.IsBlocked("a"));
}

// While held, one try a third of the window is judged, whatever it is: the first from a moment
// drawn in the first half of that third; the others are turned away. Not held, every try is
// judged and nothing is counted.
TEST(AddressThrottleTest, WhileHeldOneTryAThirdOfTheWindowIsJudgedFromAMomentDrawnInItsFirstHalf) {
    qint64 now = 0;
    AddressThrottle throttle(
        2, 60000, 600000, [&now] { return now; }, 3);
    const QList<qint64> draws = {5000, 0, 9999};
    QList<qint64> bounds;
    throttle.SetDraw([&](qint64 bound) {
        bounds << bound;
        return draws[(bounds.size() - 1) % draws.size()];
    });
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(throttle.Judge("a")) << i;
    throttle.Fail("a");
    ASSERT_TRUE(throttle.Fail("a"));
    const auto judged = [&](int tries) {
        int count = 0;
        for (int i = 0; i < tries; ++i)
            count += throttle.Judge("a") ? 1 : 0;
        return count;
    };
    // The first third's place opens 5 s in.
    EXPECT_EQ(judged(100), 0);
    now = 4999;
    EXPECT_EQ(judged(100), 0);
    now = 5000;
    EXPECT_EQ(judged(100), 1);
    now = 19999;
    EXPECT_EQ(judged(10), 0) << "the third's place is taken";
    // The second's at once, the third's at the end of its first half.
    now = 20000;
    EXPECT_EQ(judged(10), 1);
    now = 49998;
    EXPECT_EQ(judged(10), 0);
    now = 49999;
    EXPECT_EQ(judged(10), 1);
    EXPECT_EQ(bounds, (QList<qint64>{10000, 10000, 10000})) << "drawn in each first half";
    // A third without a try loses its place: none is carried over.
    now = 120000 + 19999;
    EXPECT_EQ(judged(10), 1);
    now = 140000;
    EXPECT_EQ(judged(10), 1);
    EXPECT_TRUE(throttle.Judge("b")) << "another address is its own";
    // Once the hold is over, every try is judged again.
    now = 600000;
    EXPECT_EQ(judged(10), 10);
}

// A hold is told a window after it began, then every window while it lasts, with the tries
// turned away and judged since; its end once, also when a new configuration clears it.
TEST(AddressThrottleTest, AHoldIsToldEveryWindowAndAtItsEnd) {
    qint64 now = 0;
    AddressThrottle throttle(
        2, 60000, 600000, [&now] { return now; }, 3);
    throttle.SetDraw([](qint64) { return 0; });
    throttle.Fail("127.0.0.2", 2);
    ASSERT_TRUE(throttle.Fail("127.0.0.2", 2));
    EXPECT_TRUE(throttle.IsClaimBlocked(2));
    EXPECT_FALSE(throttle.IsClaimBlocked(3));
    for (int i = 0; i < 50; ++i)
        throttle.Judge("127.0.0.2", 2);
    now = 59999;
    EXPECT_TRUE(throttle.DueHolds().isEmpty());
    now = 60000;
    QList<AddressThrottle::Hold> due = throttle.DueHolds();
    ASSERT_EQ(due.size(), 1);
    EXPECT_EQ(due[0].address, "127.0.0.2");
    EXPECT_EQ(due[0].claimed, 2);
    EXPECT_EQ(due[0].turnedAway, 49);
    EXPECT_EQ(due[0].judged, 1);
    EXPECT_FALSE(due[0].ended);
    EXPECT_TRUE(throttle.DueHolds().isEmpty()) << "told once a window";
    // Held for the block from the last failure.
    now = 600000;
    due = throttle.DueHolds();
    ASSERT_EQ(due.size(), 1);
    EXPECT_TRUE(due[0].ended);
    EXPECT_EQ(due[0].turnedAway, 0);
    EXPECT_TRUE(throttle.DueHolds().isEmpty()) << "its end told once";
    EXPECT_FALSE(throttle.IsClaimBlocked(2));

    throttle.Fail("127.0.0.3", 3);
    ASSERT_TRUE(throttle.Fail("127.0.0.3", 3));
    throttle.Judge("127.0.0.3", 3);
    throttle.Judge("127.0.0.3", 3);
    due = throttle.Clear();
    ASSERT_EQ(due.size(), 1);
    EXPECT_EQ(due[0].claimed, 3);
    EXPECT_TRUE(due[0].ended);
    EXPECT_EQ(due[0].turnedAway, 1);
    EXPECT_FALSE(throttle.IsBlocked("127.0.0.3", 3));
    EXPECT_TRUE(throttle.DueHolds().isEmpty());
}

// The kernel's answers as the lookup reads them: only one established socket on exactly the
// peer's ends, in answer to this request, names an account.
TEST(LoopbackPeerAccountTest, OnlyAnEstablishedSocketOnThePeersExactEndsAnswers) {
    const LoopbackPeerAccount::Connection connection{QHostAddress("127.0.0.1"), 40000,
                                                     QHostAddress("127.0.0.1"), 10023};
    constexpr quint32 Sequence = 7;
    struct Socket {
        quint32 sequence = Sequence;
        int family = AF_INET;
        int state = TCP_ESTABLISHED;
        quint16 sourcePort = 40000;
        quint16 destinationPort = 10023;
        const char* source = "127.0.0.1";
        const char* destination = "127.0.0.1";
        uint owner = 65534;
        uint inode = 1234;
    };
    const auto answer = [](const Socket& socket) {
        struct {
            nlmsghdr header;
            inet_diag_msg message;
        } reply{};
        reply.header.nlmsg_len = sizeof reply;
        reply.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        reply.header.nlmsg_seq = socket.sequence;
        reply.message.idiag_family = static_cast<__u8>(socket.family);
        reply.message.idiag_state = static_cast<__u8>(socket.state);
        reply.message.id.idiag_sport = htons(socket.sourcePort);
        reply.message.id.idiag_dport = htons(socket.destinationPort);
        for (auto [text, words] : {std::pair{socket.source, reply.message.id.idiag_src},
                                   std::pair{socket.destination, reply.message.id.idiag_dst}}) {
            const QHostAddress address(QString::fromLatin1(text));
            if (socket.family == AF_INET)
                words[0] = htonl(address.toIPv4Address());
            else
                std::memcpy(words, address.toIPv6Address().c, 16);
        }
        reply.message.idiag_uid = socket.owner;
        reply.message.idiag_inode = socket.inode;
        return QByteArray(reinterpret_cast<const char*>(&reply), sizeof reply);
    };
    nlmsgerr error{};
    error.error = -ENOENT;
    nlmsghdr errorHeader{};
    errorHeader.nlmsg_len = NLMSG_LENGTH(sizeof error);
    errorHeader.nlmsg_type = NLMSG_ERROR;
    errorHeader.nlmsg_seq = Sequence;
    const QByteArray noSuchSocket =
        QByteArray(reinterpret_cast<const char*>(&errorHeader), sizeof errorHeader) +
        QByteArray(reinterpret_cast<const char*>(&error), sizeof error);

    struct Case {
        const char* what;
        QByteArray answer;
        std::optional<uint> owner;
        // The peer's socket is there, in whatever state: a peer of this computer.
        bool holdsPeer;
    };
    const Socket peer;
    Socket mapped;
    mapped.family = AF_INET6;
    mapped.source = "::ffff:127.0.0.1";
    mapped.destination = "::ffff:127.0.0.1";
    mapped.owner = 1001;
    const auto with = [](Socket socket, auto change) {
        change(socket);
        return socket;
    };
    const Case cases[] = {
        {"the peer's socket", answer(peer), 65534, true},
        {"an IPv6 socket on mapped addresses", answer(mapped), 1001, true},
        {"another request's answer",
         answer(with(peer, [](Socket& s) { s.sequence = Sequence + 1; })), std::nullopt, false},
        {"a time-wait socket (owner 0)",
         answer(with(peer, [](Socket& s) { s.state = TCP_TIME_WAIT, s.owner = 0; })), std::nullopt,
         true},
        {"a half-closed peer", answer(with(peer, [](Socket& s) { s.state = TCP_FIN_WAIT2; })),
         std::nullopt, true},
        {"a listening socket on the peer's port",
         answer(with(peer, [](Socket& s) { s.state = TCP_LISTEN, s.destinationPort = 0; })),
         std::nullopt, false},
        {"the server's own end",
         answer(with(peer, [](Socket& s) { s.sourcePort = 10023, s.destinationPort = 40000; })),
         std::nullopt, false},
        {"another address", answer(with(peer, [](Socket& s) { s.source = "127.0.0.2"; })),
         std::nullopt, false},
        {"a socket its process closed", answer(with(peer, [](Socket& s) { s.inode = 0; })),
         std::nullopt, true},
        {"no such socket", noSuchSocket, std::nullopt, false},
        {"a cut answer", answer(peer).left(40), std::nullopt, false},
        {"nothing", QByteArray(), std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoopbackPeerAccount::ReadAnswer(c.answer, connection, Sequence), c.owner)
            << c.what;
        EXPECT_EQ(LoopbackPeerAccount::AnswerHoldsPeer(c.answer, connection, Sequence), c.holdsPeer)
            << c.what;
    }

    // The request names the peer's socket: its local end is the peer's, its remote end ours.
    const QByteArray request = LoopbackPeerAccount::Request(connection, AF_INET, Sequence);
    ASSERT_EQ(request.size(), static_cast<qsizetype>(sizeof(nlmsghdr) + sizeof(inet_diag_req_v2)));
    inet_diag_req_v2 sent{};
    std::memcpy(&sent, request.constData() + sizeof(nlmsghdr), sizeof sent);
    EXPECT_EQ(ntohs(sent.id.idiag_sport), 40000);
    EXPECT_EQ(ntohs(sent.id.idiag_dport), 10023);
    EXPECT_EQ(sent.idiag_states, 1U << TCP_ESTABLISHED);
}

// A peer of another account, on a machine that holds 20 000 other loopback socket entries: the
// kernel's answer for that one socket names the peer's account, never the server's (this
// process's, root), both on an IPv4 server and on a dual-stack one (mapped addresses); a peer
// gone before the lookup has none.
TEST(LoopbackPeerAccountTest, TheRealLookupNamesThePeersAccountAmongTwentyThousandSockets) {
    if (!test::ForeignAccount::CanSwitch())
        GTEST_SKIP() << "playing another account needs root";
    ASSERT_NE(geteuid(), test::ForeignAccount::NobodyUid);
    test::SocketHoard hoard(10000);
    ASSERT_EQ(hoard.WaitHeld(), 10000);

    for (const QHostAddress& listening :
         {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::Any)}) {
        SCOPED_TRACE(listening.toString().toStdString());
        QTcpServer server;
        ASSERT_TRUE(server.listen(listening, 0));
        test::ForeignClient peer(server.serverPort(), "x", 1, 5000);
        ASSERT_TRUE(server.waitForNewConnection(5000));
        std::unique_ptr<QTcpSocket> accepted(server.nextPendingConnection());
        ASSERT_TRUE(accepted);
        ASSERT_TRUE(accepted->waitForReadyRead(5000));
        EXPECT_EQ(LoopbackPeerAccount::Find(*accepted),
                  std::optional<uint>(test::ForeignAccount::NobodyUid));

        QTcpSocket own;
        own.connectToHost(QHostAddress::LocalHost, server.serverPort());
        ASSERT_TRUE(own.waitForConnected(3000));
        ASSERT_TRUE(server.waitForNewConnection(3000));
        std::unique_ptr<QTcpSocket> ownAccepted(server.nextPendingConnection());
        ASSERT_TRUE(ownAccepted);
        EXPECT_EQ(LoopbackPeerAccount::Find(*ownAccepted), std::optional<uint>(geteuid()));

        // The peer takes its answer and goes: its end is no longer an established socket.
        accepted->write("y");
        accepted->flush();
        ASSERT_TRUE(peer.Wait());
        EXPECT_EQ(peer.Answer(), QByteArray("y"));
        EXPECT_EQ(LoopbackPeerAccount::Find(*accepted), std::nullopt);
    }
}

// A peer is this computer's whatever address of the computer it comes from: another loopback
// address, and an address of one of its interfaces (in a network namespace of the test's, where
// 10.11.12.13 is the computer's own); an address that is none of the computer's, on ends no socket
// of it holds, is another host's.
TEST(LoopbackPeerAccountTest, APeerFromAnyOfTheComputersAddressesIsOnThisComputer) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::AnyIPv4, 0));
    QTcpSocket second;
    ASSERT_TRUE(second.bind(QHostAddress("127.0.0.2"), 0));
    second.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(second.waitForConnected(3000));
    ASSERT_TRUE(server.waitForNewConnection(3000));
    std::unique_ptr<QTcpSocket> accepted(server.nextPendingConnection());
    EXPECT_EQ(accepted->peerAddress(), QHostAddress("127.0.0.2"));
    EXPECT_TRUE(LoopbackPeerAccount::IsOnThisComputer(*accepted));
    EXPECT_EQ(LoopbackPeerAccount::Find(*accepted), std::optional<uint>(geteuid()));
    EXPECT_FALSE(LoopbackPeerAccount::IsOnThisComputer(LoopbackPeerAccount::Connection{
        QHostAddress("192.0.2.7"), 40000, QHostAddress("127.0.0.1"), server.serverPort()}));

    if (!test::ForeignAccount::CanSwitch())
        GTEST_SKIP() << "a network namespace needs root";
    test::ForeignChild child;
    ASSERT_TRUE(child.Start(geteuid(), getegid(), [](int report) {
        const auto say = [report](const QByteArray& text) {
            ::write(report, text.constData(), static_cast<size_t>(text.size()));
        };
        if (unshare(CLONE_NEWNET) != 0 ||
            std::system("ip link set lo up && ip addr add 10.11.12.13/32 dev lo") != 0) {
            say("no namespace");
            return 1;
        }
        const int listening = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        socklen_t size = sizeof any;
        bind(listening, reinterpret_cast<sockaddr*>(&any), sizeof any);
        listen(listening, 4);
        getsockname(listening, reinterpret_cast<sockaddr*>(&any), &size);
        const int client = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in own{};
        own.sin_family = AF_INET;
        inet_pton(AF_INET, "10.11.12.13", &own.sin_addr);
        bind(client, reinterpret_cast<sockaddr*>(&own), sizeof own);
        sockaddr_in to = own;
        to.sin_port = any.sin_port;
        if (connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            say("no connection");
            return 1;
        }
        sockaddr_in peer{};
        size = sizeof peer;
        const int accepted = accept(listening, reinterpret_cast<sockaddr*>(&peer), &size);
        sockaddr_in local{};
        size = sizeof local;
        getsockname(accepted, reinterpret_cast<sockaddr*>(&local), &size);
        const LoopbackPeerAccount::Connection connection{
            QHostAddress(ntohl(peer.sin_addr.s_addr)), ntohs(peer.sin_port),
            QHostAddress(ntohl(local.sin_addr.s_addr)), ntohs(local.sin_port)};
        const std::optional<uint> account = LoopbackPeerAccount::Find(connection);
        say(connection.peer.toString().toLatin1() + " " +
            (LoopbackPeerAccount::IsOnThisComputer(connection) ? "local" : "remote") + " " +
            (account ? QByteArray::number(*account) : "none"));
        return 0;
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.Done(); }, 10000));
    EXPECT_EQ(child.Report(), "10.11.12.13 local " + QByteArray::number(geteuid()));
}

// Takes: the connections a server's turn hands over before the event loop runs anything else.
TEST(PacedAcceptTest, AFloodOfWaitingConnectionsIsTakenAFewAtATimeBetweenOtherEvents) {
    QTcpServer server;
    server.setListenBacklogSize(512);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    constexpr int Waiting = 200;
    std::vector<std::unique_ptr<QTcpSocket>> taken;
    int ticks = 0;
    int takenSinceTick = 0;
    int mostBetweenTicks = 0;
    // Each connection costs its taker a millisecond: a turn of 2 ms takes at most three.
    PacedAccept pacing(server, [&](QTcpSocket* socket) {
        taken.emplace_back(socket);
        mostBetweenTicks = std::max(mostBetweenTicks, ++takenSinceTick);
        QElapsedTimer busy;
        busy.start();
        while (busy.nsecsElapsed() < 1000 * 1000) {
        }
    });
    // Something else the event loop has to do all along.
    QTimer other;
    other.setInterval(0);
    QObject::connect(&other, &QTimer::timeout, [&] {
        ++ticks;
        takenSinceTick = 0;
    });
    other.start();
    // Forty at a time wait in the system's queue while the event loop runs.
    test::ConnectionFlood flood(server.serverPort(), Waiting);
    ASSERT_TRUE(QTest::qWaitFor([&] { return taken.size() == Waiting; }, 20000));
    // Two turns may meet between two ticks (one ends as the next starts); Qt's own accepting
    // would take all of them in one go.
    EXPECT_LE(mostBetweenTicks, 2 * (PacedAccept::DefaultTurnMs + 1));
    EXPECT_GT(pacing.CutTurns(), 0);
    EXPECT_GT(ticks, Waiting / (2 * (PacedAccept::DefaultTurnMs + 1)));
}

// The port's line: the first refusal of a quiet port at once, then one line for the period,
// with the count of each reason, of addresses and of accounts, the first three of each named.
TEST(RefusalCountLogTest, AThousandAddressesAndAccountsOnOnePortGiveOneLineAPeriod) {
    QStringList lines;
    RefusalCountLog log(
        QStringLiteral("Connexions refusées"), [&](const QString& line) { lines << line; }, 300);
    for (int i = 0; i < 1000; ++i)
        log.RefuseAtPort(QStringLiteral("127.0.%1.%2").arg(i / 250).arg(i % 250 + 1),
                         i % 2 ? QStringLiteral("compte %1").arg(1000 + i) : QString(),
                         i % 3 ? QStringLiteral("adresse") : QStringLiteral("compte"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QStringLiteral("Connexions refusées : 1 (compte 1) ; adresses 1 : "
                                       "127.0.0.1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines.size() == 2; }, 3000));
    EXPECT_EQ(lines[1], QStringLiteral("Connexions refusées : 999 (adresse 666, compte 333) ; "
                                       "adresses 999 : 127.0.0.2, 127.0.0.3, 127.0.0.4, … ; "
                                       "comptes 500 : compte 1001, compte 1003, compte 1005, …"));
    QTest::qWait(400);
    EXPECT_EQ(lines.size(), 2) << "nothing more to say";
    // Quiet for a period: the next refusal is written at once; what follows waits its period,
    // or the closing.
    log.RefuseAtPort(QStringLiteral("127.0.0.9"), QString(), QStringLiteral("adresse"));
    log.RefuseAtPort(QStringLiteral("127.0.0.9"), QString(), QStringLiteral("adresse"));
    EXPECT_EQ(lines.size(), 3);
    log.Flush();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[3], QStringLiteral("Connexions refusées : 1 (adresse 1) ; adresses 1 : "
                                       "127.0.0.9"));
    EXPECT_EQ(log.PortRefusals(), 1002);
}

TEST(SuiteAccountsTest, RootTheProcesssOwnAccountAndTheGroupMayDriveTheSuite) {
    EXPECT_TRUE(SuiteAccounts::MayDriveTheSuite(0));
    EXPECT_TRUE(SuiteAccounts::MayDriveTheSuite(geteuid()));
    // nobody may not, unless an installer put it in the group.
    if (geteuid() != 65534 && !SuiteAccounts::IsInGroup(65534, SuiteAccounts::GroupName))
        EXPECT_FALSE(SuiteAccounts::MayDriveTheSuite(65534));
    EXPECT_FALSE(SuiteAccounts::IsInGroup(0, "no-such-group-here"));
    EXPECT_EQ(SuiteAccounts::AccountName(0), "root");
    EXPECT_EQ(SuiteAccounts::AccountName(987654), "987654") << "an account without a name";
}

TEST(OpenFileLimitTest, TheSoftLimitIsRaisedToTheHardOne) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = std::min<rlim_t>(saved.rlim_max, 256);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_TRUE(RaiseOpenFileLimit());
    rlimit raised{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &raised), 0);
    EXPECT_EQ(raised.rlim_cur, saved.rlim_max);
    setrlimit(RLIMIT_NOFILE, &saved);
}

TEST(CommandKeyTest, SixteenDigitsDrawnAnewEachTime) {
    const QString first = CommandKey::Draw();
    const QString second = CommandKey::Draw();
    const QRegularExpression digits("^[0-9]{16}$");
    EXPECT_TRUE(digits.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(digits.match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(first, second);
    EXPECT_NE(first, "4827316590482731");
}

} // namespace
} // namespace tess
