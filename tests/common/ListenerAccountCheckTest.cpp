// What a client of a local port of the suite checks before it sends or believes anything: the
// account listening on the port, root or the service's account alone.
#include "common/net/ListenerAccountCheck.h"
#include "common/CentralisationCommandClient.h"
#include "tests/support/ForeignAccount.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

namespace tess {
namespace {

using test::ForeignAccount;
using test::ForeignListener;

using test::WaitFor;

// The real service account and kernel again after each test.
struct StandInsBack {
    ~StandInsBack() { ListenerAccountCheck::SetForTests(std::nullopt); }
};

constexpr uint ServiceUid = 4242;

// Connected to a listener of this process; the account the check is told is the test's.
struct Connected {
    Connected() {
        server.listen(QHostAddress::LocalHost, 0);
        socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
        socket.waitForConnected(3000);
    }
    QTcpServer server;
    QTcpSocket socket;
};

TEST(ListenerAccountCheckTest, OnlyRootOrTheServiceAccountMayListen) {
    StandInsBack back;
    struct Case {
        std::optional<uint> owner;
        bool accepted;
        QString account; // named in the refusal
    };
    const Case cases[] = {
        {0, true, {}},
        {ServiceUid, true, {}},
        {ForeignAccount::NobodyUid, false, "nobody (65534)"},
        {ServiceUid + 1, false, QString("%1 (%1)").arg(ServiceUid + 1)},
        // The kernel never told: no service either.
        {std::nullopt, false, "inconnu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner ? int(*c.owner) : -1);
        int asked = 0;
        ListenerAccountCheck::SetForTests(ServiceUid, [&](const QTcpSocket&) {
            ++asked;
            return c.owner;
        });
        Connected connection;
        ASSERT_EQ(connection.socket.state(), QAbstractSocket::ConnectedState);
        ListenerAccountCheck check;
        QSignalSpy accepted(&check, &ListenerAccountCheck::Accepted);
        QSignalSpy refused(&check, &ListenerAccountCheck::Refused);
        check.Start(connection.socket);
        ASSERT_TRUE(WaitFor([&] { return accepted.count() + refused.count() > 0; }));
        EXPECT_EQ(accepted.count(), c.accepted ? 1 : 0);
        if (c.accepted)
            continue;
        ASSERT_EQ(refused.count(), 1);
        const QString line = refused.first().first().toString();
        EXPECT_EQ(line, QString("Port %1 tenu par le compte %2, ni root ni le compte du service : "
                                "connexion fermée sans rien envoyer")
                            .arg(connection.server.serverPort())
                            .arg(c.account));
        // An answer never had is asked for again all along the wait.
        EXPECT_EQ(asked > 1, !c.owner) << asked;
    }
}

// A connection its listener has not taken yet has no owner in the kernel's table: the check
// asks again, and a listener that takes it within the wait passes.
TEST(ListenerAccountCheckTest, AListenerThatTakesTheConnectionLateIsAskedAgain) {
    StandInsBack back;
    int asked = 0;
    ListenerAccountCheck::SetForTests(ServiceUid, [&](const QTcpSocket&) {
        return ++asked < 20 ? std::nullopt : std::optional<uint>(ServiceUid);
    });
    Connected connection;
    ListenerAccountCheck check;
    QSignalSpy accepted(&check, &ListenerAccountCheck::Accepted);
    QSignalSpy refused(&check, &ListenerAccountCheck::Refused);
    check.Start(connection.socket);
    ASSERT_TRUE(WaitFor([&] { return accepted.count() == 1; }));
    EXPECT_EQ(asked, 20);
    EXPECT_EQ(refused.count(), 0);

    // Stopped, nothing follows; a socket gone ends the check quietly.
    asked = 0;
    check.Start(connection.socket);
    check.Stop();
    QTest::qWait(50);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_FALSE(check.IsChecking());
}

// The kernel's answer for real. The data folder's owner is the service's account. The test's own
// listener (taken late: this thread accepts only once the check has asked) passes when the data
// folder is the test's; another account's listener never does: `nobody`'s for real under root,
// else the test's own once an account of the test's choice stands for the service's.
TEST(ListenerAccountCheckTest, TheKernelTellsTheListenersAccount) {
    StandInsBack back;
    QTemporaryDir dataFolder;
    {
        Connected own;
        ListenerAccountCheck check;
        check.SetDataFolder(dataFolder.path());
        EXPECT_EQ(check.ServiceAccount(), uint(geteuid()));
        QSignalSpy accepted(&check, &ListenerAccountCheck::Accepted);
        check.Start(own.socket);
        EXPECT_TRUE(WaitFor([&] { return accepted.count() == 1; }));
    }

    std::unique_ptr<ForeignListener> nobody;
    std::unique_ptr<QTcpServer> own;
    quint16 port = 0;
    QString account;
    if (ForeignAccount::CanSwitch()) {
        nobody = std::make_unique<ForeignListener>(QByteArray("C"), 10000);
        port = nobody->WaitListening();
        account = "nobody (65534)";
    } else {
        ListenerAccountCheck::SetForTests(ForeignAccount::NobodyUid);
        own = std::make_unique<QTcpServer>();
        own->listen(QHostAddress::LocalHost, 0);
        port = own->serverPort();
        account = QString("%1 (%2)").arg(qEnvironmentVariable("USER")).arg(geteuid());
    }
    ASSERT_NE(port, 0);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(socket.waitForConnected(3000));
    ListenerAccountCheck check;
    check.SetDataFolder(dataFolder.path());
    QSignalSpy refused(&check, &ListenerAccountCheck::Refused);
    check.Start(socket);
    ASSERT_TRUE(WaitFor([&] { return refused.count() == 1; }));
    EXPECT_TRUE(refused.first().first().toString().contains("le compte " + account + ","))
        << refused.first().first().toString().toStdString();
}

// The command client of the workstation and the notification program facing another account's
// listener that answers like the service: it sends no command, believes no answer, says who
// listens and ends as a failed connection does.
TEST(ListenerAccountCheckTest, TheCommandClientSendsNothingToAnotherAccountsListener) {
    StandInsBack back;
    const QByteArray forged = QByteArray("C") + QByteArray(10, 'N');
    std::unique_ptr<ForeignListener> nobody;
    QTcpServer own;
    QList<QTcpSocket*> ownPeers;
    QByteArray ownReceived;
    quint16 port = 0;
    if (ForeignAccount::CanSwitch()) {
        nobody = std::make_unique<ForeignListener>(forged, 10000);
        port = nobody->WaitListening();
    } else {
        // The test's own account counts as another one.
        ListenerAccountCheck::SetForTests(ForeignAccount::NobodyUid);
        own.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&own, &QTcpServer::newConnection, [&] {
            QTcpSocket* peer = own.nextPendingConnection();
            peer->write(forged);
            QObject::connect(peer, &QTcpSocket::readyRead,
                             [&, peer] { ownReceived += peer->readAll(); });
            ownPeers << peer;
        });
        port = own.serverPort();
    }
    ASSERT_NE(port, 0);
    CentralisationCommandClient client('C', port);
    client.SetTickInterval(20);
    QSignalSpy answered(&client, &CentralisationCommandClient::StatusAnswered);
    QSignalSpy refused(&client, &CentralisationCommandClient::ListenerRefused);
    QSignalSpy failed(&client, &CentralisationCommandClient::ConnectionFailed);
    client.Open();
    ASSERT_TRUE(WaitFor([&] { return failed.count() == 1; }));
    ASSERT_EQ(refused.count(), 1);
    EXPECT_TRUE(refused.first().first().toString().startsWith(QString("Port %1 tenu").arg(port)));
    QTest::qWait(200);
    EXPECT_EQ(answered.count(), 0);
    EXPECT_EQ(client.GetState(), CentralisationCommandClient::State::NotConnected);
    EXPECT_EQ(nobody ? nobody->Received() : ownReceived, QByteArray()) << "no command sent";
    qDeleteAll(ownPeers);
}

} // namespace
} // namespace tess
