// A port held for a program's whole life: the sockets a service manager hands (socket
// activation), a server that never lets its socket go before another is bound, and a port
// that refuses its clients while its program serves nobody.
#include "common/net/HeldPort.h"
#include "common/net/HandedSockets.h"
#include "common/net/PacedAccept.h"
#include "common/net/PeerAddress.h"
#include "tests/support/ForeignAccount.h"
#include "tests/support/ProgramPort.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tess {
namespace {

using test::WaitFor;

// A raw IPv4 TCP socket bound to `address`:`port`, listening unless told not to; -1 on failure.
int RawSocket(const char* address, quint16 port, bool listening = true, int type = SOCK_STREAM) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    inet_pton(AF_INET, address, &at.sin_addr);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
        (listening && listen(fd, 8) != 0)) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

TEST(HandedSocketsTest, OnlyTheManagersCountForThisProcessIsTaken) {
    struct Case {
        const char* pid;
        const char* fds;
        QList<int> descriptors;
    };
    const Case cases[] = {
        {"4242", "2", {3, 4}}, {"4242", "1", {3}},
        {"4243", "2", {}}, // another process's (a parent's, inherited)
        {"", "2", {}},         {"4242", "", {}},
        {"4242", "0", {}},     {"4242", "-1", {}},
        {"4242", "2x", {}},    {"+4242", "2", {}},
        {"4242", " 2", {}},    {"42420000000000000000000", "2", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HandedSockets::Descriptors(c.pid, c.fds, 4242), c.descriptors)
            << c.pid << " / " << c.fds;
    EXPECT_EQ(HandedSockets::Descriptors("4242", "100000", 4242).size(), 64)
        << "a count past any unit's is bounded";
}

TEST(HandedSocketsTest, EachListeningSocketIsTakenOnceByItsExactAddressAndPort) {
    const quint16 loopbackPort = test::ProgramPort();
    const int loopback = RawSocket("127.0.0.1", loopbackPort);
    const quint16 anyPort = test::ProgramPort();
    const int any = RawSocket("0.0.0.0", anyPort);
    const quint16 boundPort = test::ProgramPort();
    const int boundOnly = RawSocket("127.0.0.1", boundPort, false);
    const int datagram = RawSocket("127.0.0.1", 0, false, SOCK_DGRAM);
    ASSERT_GE(loopback, 0);
    ASSERT_GE(any, 0);
    ASSERT_GE(boundOnly, 0);
    ASSERT_GE(datagram, 0);
    HandedSockets handed({datagram, boundOnly, any, loopback});
    EXPECT_EQ(handed.Left().size(), 2) << "only listening TCP sockets count";

    EXPECT_EQ(handed.Take(QHostAddress::LocalHost, anyPort), -1) << "0.0.0.0 is no 127.0.0.1";
    EXPECT_EQ(handed.Take(QHostAddress("127.0.0.2"), loopbackPort), -1);
    EXPECT_EQ(handed.Take(QHostAddress::LocalHost, boundPort), -1) << "not listening";
    EXPECT_EQ(handed.Take(QHostAddress::LocalHost, loopbackPort), loopback);
    EXPECT_EQ(handed.Take(QHostAddress::LocalHost, loopbackPort), -1) << "taken once";
    EXPECT_EQ(handed.Take(QHostAddress(QHostAddress::AnyIPv4), anyPort), any);
    EXPECT_TRUE(handed.Left().isEmpty());
    for (int fd : {loopback, any, boundOnly, datagram})
        close(fd);
}

// The server keeps its socket: the same port is the same socket, another port is bound before
// the first goes, and a port it cannot have leaves it on the one it holds.
TEST(HeldPortTest, TheSocketHeldGoesOnlyOnceAnotherIsBound) {
    if (!test::ForeignAccount::CanSwitch())
        GTEST_SKIP() << "playing another account needs root";
    const quint16 first = test::ProgramPort();
    const quint16 second = test::ProgramPort();
    QTcpServer server;
    QString error;
    ASSERT_TRUE(HeldPort::Listen(server, QHostAddress::LocalHost, first, error))
        << error.toStdString();
    const qintptr held = server.socketDescriptor();
    ASSERT_TRUE(HeldPort::Listen(server, QHostAddress::LocalHost, first, error));
    EXPECT_EQ(server.socketDescriptor(), held) << "the same port keeps its socket";
    ASSERT_TRUE(HeldPort::Listen(server, QHostAddress::LocalHost, 0, error));
    EXPECT_EQ(server.serverPort(), first) << "any port: the one held";

    // Another account holds the second port: the first stays held, never free for a moment.
    test::PortSquatter onSecond("127.0.0.1", second, 2, 30000);
    ASSERT_TRUE(onSecond.WaitBound(5000));
    test::PortSquatter onFirst("127.0.0.1", first, 2, 30000);
    ASSERT_TRUE(onFirst.WaitStarted());
    for (int attempt = 0; attempt < 20; ++attempt) {
        EXPECT_FALSE(HeldPort::Listen(server, QHostAddress::LocalHost, second, error));
        QTest::qWait(5);
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(HeldPort::ListensOn(server, QHostAddress::LocalHost, first));
    EXPECT_FALSE(onFirst.Bound());

    // Once it is free, the second is had, and only then is the first let go.
    onSecond.Stop();
    ASSERT_TRUE(WaitFor(
        [&] { return HeldPort::Listen(server, QHostAddress::LocalHost, second, error); }, 5000));
    EXPECT_TRUE(HeldPort::ListensOn(server, QHostAddress::LocalHost, second));
    EXPECT_TRUE(onFirst.WaitBound(5000)) << "the first port is let go";
}

// A new socket that cannot be put in place leaves the server on the one it held: the port is
// never free for a moment, its clients are still served, and the new port is let go.
TEST(HeldPortTest, ANewSocketThatCannotBePutInPlaceLeavesTheOldOneHeld) {
    QTcpServer server;
    QString error;
    ASSERT_TRUE(HeldPort::Listen(server, QHostAddress::LocalHost, 0, error));
    const quint16 first = server.serverPort();
    const quint16 second = test::ProgramPort();
    int installs = 0;
    EXPECT_FALSE(HeldPort::Listen(server, QHostAddress::LocalHost, second, error,
                                  [&installs](QTcpServer&, int) {
                                      ++installs;
                                      return false;
                                  }));
    EXPECT_EQ(installs, 1);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(HeldPort::ListensOn(server, QHostAddress::LocalHost, first));
    const int other = RawSocket("127.0.0.1", first);
    EXPECT_LT(other, 0) << "another socket could bind the port held";
    if (other >= 0)
        close(other);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, first);
    ASSERT_TRUE(client.waitForConnected(3000));
    ASSERT_TRUE(WaitFor([&] { return server.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> served(server.nextPendingConnection());
    EXPECT_NE(served, nullptr);
    const int freed = RawSocket("127.0.0.1", second);
    EXPECT_GE(freed, 0) << "the new port is let go";
    if (freed >= 0)
        close(freed);
}

// Every side a stranger could bind beside a port held for `address`, and whether that side is
// expected to serve an IPv4 client.
struct SideCase {
    const char* name;
    QHostAddress address;
    std::vector<const char*> strangers;
};

std::vector<SideCase> SideCases() {
    return {{"any", QHostAddress(QHostAddress::AnyIPv4), {"0.0.0.0", "::", "127.0.0.1", "::1"}},
            {"loopback", QHostAddress(QHostAddress::LocalHost), {"127.0.0.1", "::1"}}};
}

// Held whole: while the server holds its port, another account binds neither side of it (the
// IPv6 any address IPv6-only, the IPv6 loopback), an IPv4 client is served and read as IPv4,
// and a client given the IPv6 loopback is served (any) or refused at once (loopback), never left
// to another listener.
TEST(HeldPortTest, BothSidesOfThePortAreHeldAndAnIPv4ClientIsReadAsIPv4) {
    if (!test::ForeignAccount::CanSwitch())
        GTEST_SKIP() << "playing another account needs root";
    for (const SideCase& c : SideCases()) {
        SCOPED_TRACE(c.name);
        const quint16 port = test::ProgramPort();
        QTcpServer server;
        QString error;
        ASSERT_TRUE(HeldPort::Listen(server, c.address, port, error)) << error.toStdString();
        for (const char* stranger : c.strangers) {
            SCOPED_TRACE(stranger);
            test::PortSquatter squatter(stranger, port, 2, 30000);
            ASSERT_TRUE(squatter.WaitStarted());
            QTest::qWait(100);
            EXPECT_FALSE(squatter.Bound()) << "another account bound a side of the port";
            squatter.Stop();
        }
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(client.waitForConnected(3000));
        ASSERT_TRUE(WaitFor([&] { return server.hasPendingConnections(); }));
        std::unique_ptr<QTcpSocket> served(server.nextPendingConnection());
        EXPECT_EQ(PeerAddress::Text(*served), QString("127.0.0.1"));

        QTcpSocket v6;
        v6.connectToHost(QHostAddress::LocalHostIPv6, port);
        const bool any = c.address == QHostAddress(QHostAddress::AnyIPv4);
        if (any) {
            ASSERT_TRUE(v6.waitForConnected(3000));
            ASSERT_TRUE(WaitFor([&] { return server.hasPendingConnections(); }));
            std::unique_ptr<QTcpSocket> servedV6(server.nextPendingConnection());
            EXPECT_EQ(PeerAddress::Text(*servedV6), QString("::1"));
        } else {
            EXPECT_FALSE(v6.waitForConnected(3000));
            EXPECT_EQ(v6.error(), QAbstractSocket::ConnectionRefusedError);
        }
    }
}

// A socket unit that hands one side (an older unit's IPv4 0.0.0.0, a loopback address with or
// without its IPv6 twin): the program takes what it is handed and holds the rest itself; a twin
// handed listening resets its clients at once. Moving to another port lets both old sides go.
TEST(HeldPortTest, TheSidesAUnitHandsAreTakenAndTheOthersHeld) {
    if (!test::ForeignAccount::CanSwitch())
        GTEST_SKIP() << "playing another account needs root";
    const quint16 anyPort = test::ProgramPort();
    const quint16 loopbackPort = test::ProgramPort();
    const int any = RawSocket("0.0.0.0", anyPort);
    const int loopback = RawSocket("127.0.0.1", loopbackPort);
    // As systemd makes its sockets: address reuse on, so that the connections it saw closed
    // (their time-wait entries) never keep the port from the next program.
    const int twin = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(twin, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in6 at{};
    at.sin6_family = AF_INET6;
    at.sin6_port = htons(loopbackPort);
    at.sin6_addr = in6addr_loopback;
    ASSERT_EQ(bind(twin, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(twin, 8), 0);
    ASSERT_GE(any, 0);
    ASSERT_GE(loopback, 0);
    HandedSockets handed({any, loopback, twin});
    const HeldPort::Install install = [](QTcpServer& into, int fd) {
        return into.setSocketDescriptor(fd);
    };
    QTcpServer anyServer;
    QTcpServer loopbackServer;
    QString error;
    ASSERT_TRUE(HeldPort::Listen(anyServer, QHostAddress(QHostAddress::AnyIPv4), anyPort, error,
                                 install, handed))
        << error.toStdString();
    ASSERT_TRUE(HeldPort::Listen(loopbackServer, QHostAddress::LocalHost, loopbackPort, error,
                                 install, handed))
        << error.toStdString();
    EXPECT_TRUE(handed.Left().isEmpty()) << handed.Left().join(' ').toStdString();
    EXPECT_EQ(anyServer.socketDescriptor(), any);
    EXPECT_EQ(loopbackServer.socketDescriptor(), loopback);

    test::PortSquatter onV6("::", anyPort, 2, 30000);
    ASSERT_TRUE(onV6.WaitStarted());
    QTest::qWait(100);
    EXPECT_FALSE(onV6.Bound()) << "the IPv6 side beside a handed IPv4 socket was free";
    onV6.Stop();

    QTcpSocket v6;
    v6.connectToHost(QHostAddress::LocalHostIPv6, loopbackPort);
    ASSERT_TRUE(v6.waitForConnected(3000)) << "the handed twin listens";
    EXPECT_TRUE(WaitFor([&] { return v6.state() == QAbstractSocket::UnconnectedState; }))
        << "reset at once";
    EXPECT_FALSE(loopbackServer.hasPendingConnections());

    // Elsewhere: both sides of the old port are let go, those of the new one held.
    const quint16 next = test::ProgramPort();
    ASSERT_TRUE(
        HeldPort::Listen(loopbackServer, QHostAddress::LocalHost, next, error, install, handed))
        << error.toStdString();
    test::PortSquatter oldTwin("::1", loopbackPort, 2, 30000);
    EXPECT_TRUE(oldTwin.WaitBound(5000)) << "the old twin is let go";
    test::PortSquatter newTwin("::1", next, 2, 30000);
    ASSERT_TRUE(newTwin.WaitStarted());
    QTest::qWait(100);
    EXPECT_FALSE(newTwin.Bound());
}

// A side another account holds already: the port is refused, its holder named, and the port
// held before kept whole.
TEST(HeldPortTest, APortWhoseOtherSideAnotherAccountHoldsIsRefused) {
    if (!test::ForeignAccount::CanSwitch())
        GTEST_SKIP() << "playing another account needs root";
    const quint16 first = test::ProgramPort();
    QTcpServer server;
    QString error;
    ASSERT_TRUE(HeldPort::Listen(server, QHostAddress::LocalHost, first, error));
    for (const char* side : {"::1", "::"}) {
        SCOPED_TRACE(side);
        const quint16 second = test::ProgramPort();
        test::PortSquatter stranger(side, second, 2, 30000);
        ASSERT_TRUE(stranger.WaitBound(5000));
        EXPECT_FALSE(HeldPort::Listen(server, QHostAddress::LocalHost, second, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(HeldPort::Holder(QHostAddress::LocalHost, second), QString("nobody (65534)"));
        EXPECT_TRUE(HeldPort::ListensOn(server, QHostAddress::LocalHost, first));
        const int other = RawSocket("127.0.0.1", second);
        EXPECT_GE(other, 0) << "the refused port's IPv4 side is let go";
        if (other >= 0)
            close(other);
        stranger.Stop();
    }
    test::PortSquatter onTwin("::1", first, 2, 30000);
    ASSERT_TRUE(onTwin.WaitStarted());
    QTest::qWait(100);
    EXPECT_FALSE(onTwin.Bound());
}

// While refusing, a connection is reset at once and never handed over.
TEST(HeldPortTest, APortThatServesNobodyResetsItsClients) {
    QTcpServer server;
    QString error;
    ASSERT_TRUE(HeldPort::Listen(server, QHostAddress::LocalHost, 0, error));
    int taken = 0;
    PacedAccept pacing(server, [&](QTcpSocket* socket) {
        ++taken;
        socket->write("served");
        socket->flush();
    });
    pacing.SetRefusing(true);
    for (int round = 0; round < 2; ++round) {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        ASSERT_TRUE(client.waitForConnected(3000));
        if (round == 0) {
            EXPECT_TRUE(WaitFor([&] {
                return client.state() == QAbstractSocket::UnconnectedState;
            })) << "reset while refusing";
            EXPECT_EQ(taken, 0);
            pacing.SetRefusing(false);
        } else {
            EXPECT_TRUE(WaitFor([&] { return client.bytesAvailable() >= 6; }));
            EXPECT_EQ(client.readAll(), QByteArray("served"));
            EXPECT_EQ(taken, 1);
        }
    }
}

} // namespace
} // namespace tess
