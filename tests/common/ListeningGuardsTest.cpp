// What every listening program of the suite shares: connection bounds, the guessing brake, the
// account of a loopback peer and the accounts allowed to drive the suite, the open-file limit,
// the command key.
#include "common/AddressThrottle.h"
#include "common/CommandKey.h"
#include "common/ConnectionBounds.h"
#include "common/LoopbackPeerAccount.h"
#include "common/SuiteAccounts.h"
#include "common/platform/OpenFileLimit.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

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

TEST(AddressThrottleTest, AFewFailuresWithinTheWindowRefuseTheAddressForTheBlock) {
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
    EXPECT_TRUE(throttle.Fail("a")) << "failures while blocked change nothing";
    now += 1;
    EXPECT_FALSE(throttle.IsBlocked("a"));
    EXPECT_FALSE(throttle.Fail("a")) << "counted from nothing after the block";
    throttle.Clear();
    EXPECT_FALSE(throttle.IsBlocked("a"));
}

TEST(LoopbackPeerAccountTest, TheOwnerOfThePeersEndIsFoundInTheKernelsTable) {
    // Two connections between 127.0.0.1:40000 and the server 127.0.0.1:10023 seen from both
    // ends, one peer in the IPv6 table as a mapped address; the header line first.
    const QByteArray tcp =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n"
        "   0: 0100007F:2727 00000000:0000 0A 00000000:00000000 00:00000000 00000000   998  "
        "      0 100 1 0000000000000000 100 0 0 10 0\n"
        "   1: 0100007F:2727 0100007F:9C40 01 00000000:00000000 00:00000000 00000000   998  "
        "      0 101 1 0000000000000000 20 4 30 10 -1\n"
        "   2: 0100007F:9C40 0100007F:2727 01 00000000:00000000 00:00000000 00000000 65534  "
        "      0 102 1 0000000000000000 20 4 30 10 -1\n";
    const LoopbackPeerAccount::Connection connection{QHostAddress("127.0.0.1"), 40000,
                                                     QHostAddress("127.0.0.1"), 10023};
    EXPECT_EQ(LoopbackPeerAccount::FindInTable(tcp, connection), std::optional<uint>(65534));

    const QByteArray tcp6 =
        "  sl  local_address                         remote_address                        st "
        "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0000000000000000FFFF00000200007F:9C41 0000000000000000FFFF00000100007F:2727 01 "
        "00000000:00000000 00:00000000 00000000  1001        0 103 1\n";
    const LoopbackPeerAccount::Connection mapped{QHostAddress("127.0.0.2"), 40001,
                                                 QHostAddress("127.0.0.1"), 10023};
    EXPECT_EQ(LoopbackPeerAccount::FindInTable(tcp6, mapped), std::optional<uint>(1001));

    const LoopbackPeerAccount::Connection gone{QHostAddress("127.0.0.1"), 40002,
                                               QHostAddress("127.0.0.1"), 10023};
    EXPECT_EQ(LoopbackPeerAccount::FindInTable(tcp, gone), std::nullopt);

    // A peer that sent and closed before the accept: its socket is an orphan listed as root's.
    const QByteArray orphan =
        "  sl  local_address rem_address   st\n"
        "   0: 0100007F:9C42 0100007F:2727 05 00000000:00000000 00:00000000 00000000     0  "
        "      0 0 1 0000000000000000 20 4 30 10 -1\n";
    const LoopbackPeerAccount::Connection closed{QHostAddress("127.0.0.1"), 40002,
                                                 QHostAddress("127.0.0.1"), 10023};
    EXPECT_EQ(LoopbackPeerAccount::FindInTable(orphan, closed), std::nullopt);
    EXPECT_EQ(LoopbackPeerAccount::FindInTable("garbage\nmore garbage 1 2 3 4 5 6 7 8\n", gone),
              std::nullopt);
}

TEST(LoopbackPeerAccountTest, TheRealLookupFindsThisProcesssOwnAccount) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(client.waitForConnected(3000));
    ASSERT_TRUE(server.waitForNewConnection(3000));
    QTcpSocket* accepted = server.nextPendingConnection();
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(LoopbackPeerAccount::Find(*accepted), std::optional<uint>(geteuid()));
    // The lookup names the peer's end, not ours: the client's socket has no peer of its own
    // listed as the server's end.
    client.abort();
    delete accepted;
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
