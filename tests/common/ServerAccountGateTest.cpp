// The gate of every connection the suite makes to a server of this computer: the kernel's
// answers as the gate reads them, and the real gate against listeners of another account.
#include "common/net/ServerAccountGate.h"
#include "tests/support/ForeignAccount.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <cstring>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tess {
namespace {

constexpr quint32 Sequence = 7;
constexpr quint16 ServerPort = 3050;

struct Socket {
    int state = TCP_ESTABLISHED;
    quint16 localPort = 40000;
    quint16 remotePort = ServerPort;
    quint64 inode = 100;
    quint32 sequence = Sequence;
};

QByteArray Message(const Socket& socket) {
    struct {
        nlmsghdr header;
        inet_diag_msg message;
    } reply{};
    reply.header.nlmsg_len = sizeof reply;
    reply.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    reply.header.nlmsg_flags = NLM_F_MULTI;
    reply.header.nlmsg_seq = socket.sequence;
    reply.message.idiag_family = AF_INET;
    reply.message.idiag_state = static_cast<__u8>(socket.state);
    reply.message.id.idiag_sport = htons(socket.localPort);
    reply.message.id.idiag_dport = htons(socket.remotePort);
    reply.message.id.idiag_src[0] = htonl(0x7F000001);
    reply.message.id.idiag_dst[0] = htonl(0x7F000001);
    reply.message.idiag_inode = static_cast<__u32>(socket.inode);
    return QByteArray(reinterpret_cast<const char*>(&reply), sizeof reply);
}

// Only this process's established connections to the server's port, in answer to this request.
TEST(ServerAccountGateTest, OnlyThisProcesssEstablishedConnectionsToThePortAreRead) {
    const QSet<quint64> own = {100, 101};
    struct Case {
        const char* name;
        Socket socket;
        bool read;
    } cases[] = {
        {"this process's connection", {}, true},
        {"another process's connection", {.inode = 555}, false},
        {"a connection closed by its process", {.inode = 0}, false},
        {"a connection to another port", {.remotePort = 3051}, false},
        {"a connection closing", {.state = TCP_FIN_WAIT1}, false},
        {"an answer to another request", {.sequence = Sequence + 1}, false},
    };
    for (const Case& c : cases) {
        const QList<LoopbackPeerAccount::Connection> found =
            ServerAccountGate::ReadAnswer(Message(c.socket), ServerPort, own, Sequence);
        ASSERT_EQ(found.size(), c.read ? 1 : 0) << c.name;
        if (c.read) {
            EXPECT_EQ(found[0].peer, QHostAddress(QHostAddress::LocalHost)) << c.name;
            EXPECT_EQ(found[0].peerPort, ServerPort) << c.name;
            EXPECT_EQ(found[0].localPort, c.socket.localPort) << c.name;
        }
    }
    // Two of this process's connections in one answer: both.
    Socket second;
    second.localPort = 40001;
    second.inode = 101;
    EXPECT_EQ(
        ServerAccountGate::ReadAnswer(Message({}) + Message(second), ServerPort, own, Sequence)
            .size(),
        2);
}

// The real kernel: a connection's far end is ended once the process that took it closed it, never
// while it waits in the listener's queue or is held (a server slow to answer is no server gone).
TEST(ServerAccountGateTest, AConnectionsFarEndIsEndedOnlyOnceItsServerClosedIt) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    sockaddr_in mine{};
    size = sizeof mine;
    ASSERT_EQ(getsockname(client, reinterpret_cast<sockaddr*>(&mine), &size), 0);
    const LoopbackPeerAccount::Connection connection{
        QHostAddress(QHostAddress::LocalHost), ntohs(address.sin_port),
        QHostAddress(QHostAddress::LocalHost), ntohs(mine.sin_port)};

    EXPECT_FALSE(LoopbackPeerAccount::PeerEnded(connection)) << "in the listener's queue";
    const int taken = accept(listener, nullptr, nullptr);
    ASSERT_GE(taken, 0);
    EXPECT_FALSE(LoopbackPeerAccount::PeerEnded(connection)) << "taken and held";
    ::close(taken);
    bool ended = false;
    for (int tries = 0; tries < 100 && !ended; ++tries, QThread::msleep(10))
        ended = LoopbackPeerAccount::PeerEnded(connection);
    EXPECT_TRUE(ended) << "closed by the process that took it";
    ::close(client);
    ::close(listener);
}

// The real kernel: a listener of another account is refused before and after connecting, with
// its account named; this process's own listener passes; a server of another computer cannot be
// checked and passes; no connection at all to a server of this computer is refused.
TEST(ServerAccountGateTest, AListenerOfAnotherAccountIsRefusedBeforeAndAfterConnecting) {
    if (!test::ForeignAccount::CanSwitch())
        GTEST_SKIP() << "needs root, to run a listener as nobody";
    const QList<uint> accounts = ServerAccountGate::FirebirdServerAccounts();
    ASSERT_TRUE(accounts.contains(0));
    ASSERT_FALSE(accounts.contains(test::ForeignAccount::NobodyUid));

    test::ForeignListener standIn(QByteArray(), 60000);
    const quint16 port = standIn.WaitListening();
    ASSERT_NE(port, 0);
    const QHostAddress loopback(QHostAddress::LocalHost);
    const ServerAccountGate::Verdict before =
        ServerAccountGate::CheckListener(loopback, port, accounts);
    EXPECT_FALSE(before);
    EXPECT_EQ(before.holder, QStringLiteral("nobody (65534)"));

    // No connection yet: nothing tells who would answer.
    EXPECT_FALSE(ServerAccountGate::CheckConnections(port, loopback, accounts));

    QTcpSocket client;
    client.connectToHost(loopback, port);
    ASSERT_TRUE(client.waitForConnected(10000));
    ASSERT_EQ(ServerAccountGate::OwnConnections(port, loopback).size(), 1);
    ServerAccountGate::Verdict after;
    // The stand-in takes the connection in its own time: its account is the kernel's answer
    // once it has.
    for (int i = 0; i < 200 && after.holder != QStringLiteral("nobody (65534)"); ++i) {
        after = ServerAccountGate::CheckConnections(port, loopback, accounts);
        QThread::msleep(10);
    }
    EXPECT_FALSE(after);
    EXPECT_EQ(after.holder, QStringLiteral("nobody (65534)"));
    EXPECT_EQ(after.checked, 1);
    // Named by any address: every connection of this process to the port on this computer.
    EXPECT_FALSE(ServerAccountGate::CheckConnections(port, std::nullopt, accounts));
    // The same listener named among the expected accounts passes.
    EXPECT_TRUE(ServerAccountGate::CheckConnections(
        port, loopback, accounts + QList<uint>{test::ForeignAccount::NobodyUid}));

    QTcpServer own;
    ASSERT_TRUE(own.listen(loopback));
    EXPECT_TRUE(ServerAccountGate::CheckListener(loopback, own.serverPort(), accounts));
    QTcpSocket ownClient;
    ownClient.connectToHost(loopback, own.serverPort());
    ASSERT_TRUE(ownClient.waitForConnected(10000));
    ASSERT_TRUE(own.waitForNewConnection(10000));
    EXPECT_TRUE(ServerAccountGate::CheckConnections(own.serverPort(), loopback, accounts));
    // Root's listener, for an account list without this process's own.
    EXPECT_TRUE(ServerAccountGate::CheckConnections(own.serverPort(), loopback, {0}));
    EXPECT_FALSE(ServerAccountGate::CheckConnections(own.serverPort(), loopback, {4321}));

    // Another computer's address: nothing to ask the kernel.
    EXPECT_TRUE(ServerAccountGate::CheckListener(QHostAddress("192.0.2.10"), port, accounts));
}

} // namespace
} // namespace tess
