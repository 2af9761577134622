// The one way the programs attach to a database: a server of this computer is believed only
// when its port's account is the server's (root, firebird, the account the settings name, or
// this process's own). A stand-in of another account on the server's port, speaking enough of
// the wire protocol to take a login and answer "success", gets nothing it could use.
#include "common/firebird/DatabaseAttachment.h"
#include "common/DatabaseMachineSettings.h"
#include "common/firebird/AttachmentWatch.h"
#include "common/firebird/ClientConfiguration.h"
#include "common/firebird/FirebirdAdmin.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "tests/support/FirebirdStandIn.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <crypt.h>
#include <unistd.h>

namespace tess {
namespace {

using test::FirebirdStandIn;

TEST(DatabaseAttachmentTest, TheServerOfADatabaseStringAndLocalhostReadAs127001) {
    struct Case {
        const char* database;
        bool server;
        const char* host;
        quint16 port;
        const char* normalised;
    } cases[] = {
        {"/var/lib/tessaline/Tessaline.fdb", false, "", 0, "/var/lib/tessaline/Tessaline.fdb"},
        {"/tmp/odd:name.fdb", false, "", 0, "/tmp/odd:name.fdb"},
        {"127.0.0.1/3051:/data/a.fdb", true, "127.0.0.1", 3051, "127.0.0.1/3051:/data/a.fdb"},
        {"127.0.0.1:/data/a.fdb", true, "127.0.0.1", 3050, "127.0.0.1:/data/a.fdb"},
        {"localhost/3051:/data/a.fdb", true, "127.0.0.1", 3051, "127.0.0.1/3051:/data/a.fdb"},
        {"LocalHost:/data/a.fdb", true, "127.0.0.1", 3050, "127.0.0.1:/data/a.fdb"},
        {"localhost/gds_db:/data/a.fdb", true, "127.0.0.1", 3050, "127.0.0.1/gds_db:/data/a.fdb"},
        {"[::1]/3052:/data/a.fdb", true, "::1", 3052, "[::1]/3052:/data/a.fdb"},
        {"inet://localhost:3053//data/a.fdb", true, "127.0.0.1", 3053,
         "inet://127.0.0.1:3053//data/a.fdb"},
        {"db.example/3050:/data/a.fdb", true, "db.example", 3050, "db.example/3050:/data/a.fdb"},
        {"127.0.0.1/no_such_service:/data/a.fdb", true, "127.0.0.1", 0,
         "127.0.0.1/no_such_service:/data/a.fdb"},
    };
    for (const Case& c : cases) {
        const auto server = DatabaseAttachment::ServerOf(QString::fromLatin1(c.database));
        ASSERT_EQ(server.has_value(), c.server) << c.database;
        EXPECT_EQ(DatabaseAttachment::Normalised(QString::fromLatin1(c.database)),
                  QString::fromLatin1(c.normalised))
            << c.database;
        if (!server)
            continue;
        EXPECT_EQ(server->host, QString::fromLatin1(c.host)) << c.database;
        EXPECT_EQ(server->port, c.port) << c.database;
    }
    // The set-up tool writes a server of this computer by its address.
    EXPECT_EQ(DatabaseMachineSettings::ServerPrefix("localhost", 3051), "127.0.0.1/3051:");
    EXPECT_EQ(DatabaseMachineSettings::ServerPrefix("db.example"), "db.example:");
    // A host name is not looked up before connecting: the connection made is checked.
    EXPECT_FALSE(DatabaseAttachment::ServerOf("db.example:/a.fdb")->address.has_value());
    EXPECT_TRUE(DatabaseAttachment::ServerOf("localhost:/a.fdb")->address.has_value());
}

// The programs' client configuration offers no login a stand-in could use, and the check tells
// one that would.
TEST(DatabaseAttachmentTest,
     TheProgramsClientConfigurationOffersNoLegacyLoginAndRequiresWireCrypt) {
    FirebirdEnvironment::Prepare();
    QString reason;
    EXPECT_TRUE(ClientConfiguration::OffersOnlySafeLogin(FirebirdEnvironment::Root(), &reason))
        << reason.toStdString();

    struct Case {
        const char* text;
        bool safe;
    } cases[] = {
        {"AuthClient = Srp256, Srp\nWireCrypt = Required\n", true},
        {"AuthClient = Srp256, Srp, Legacy_Auth\nWireCrypt = Required\n", false},
        {"AuthClient = Srp\nWireCrypt = Enabled\n", false},
        {"WireCrypt = Required\n", false},
        {"AuthClient = Srp\n#WireCrypt = Required\n", false},
        {"AuthClient = Legacy_Auth\nAuthClient = Srp\nWireCrypt = required\n", true},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        QFile file(root.filePath("firebird.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        file.close();
        EXPECT_EQ(ClientConfiguration::OffersOnlySafeLogin(root.path()), c.safe) << c.text;
    }
}

// The programs' client configuration keeps a path without a server with the embedded engine, and
// the check refuses every configuration that lets such a path fall through to Loopback.
TEST(DatabaseAttachmentTest, TheProgramsClientConfigurationKeepsPathsOffTheNetwork) {
    FirebirdEnvironment::Prepare();
    QString reason;
    EXPECT_TRUE(ClientConfiguration::KeepsPathsOffTheNetwork(FirebirdEnvironment::Root(), &reason))
        << reason.toStdString();

    struct Case {
        const char* text;
        bool kept;
    } cases[] = {
        {"Providers = Remote, Engine12\n", true},
        {"Providers = Engine12\n", true},
        {"providers=Remote;Engine12 # no loopback\n", true},
        {"", false},
        {"#Providers = Remote, Engine12\n", false},
        {"Providers = Remote, Engine12, Loopback\n", false},
        {"Providers = Remote,Engine12,LOOPBACK\n", false},
        {"Providers = Remote Loopback Engine12\n", false},
        {"Providers = Loopback\nProviders = Remote, Engine12\n", false},
        {"Providers = Remote, Engine12\nProviders = Remote, Engine12, Loopback\n", false},
        {"Providers =\n", false},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        QFile file(root.filePath("firebird.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        file.close();
        EXPECT_EQ(ClientConfiguration::KeepsPathsOffTheNetwork(root.path(), &reason), c.kept)
            << c.text;
    }
    // No configuration at all: the client's defaults.
    QTemporaryDir empty;
    EXPECT_FALSE(ClientConfiguration::KeepsPathsOffTheNetwork(empty.path()));
}

// A free loopback port, for a stand-in to take.
quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// This computer's own name, when it leads to this computer: a server named so is not looked at
// before connecting, so that the check of the connection made is what refuses.
QString OwnName() {
    const QString name = QHostInfo::localHostName();
    for (const QHostAddress& address : QHostInfo::fromName(name).addresses())
        if (address.isLoopback())
            return name;
    return {};
}

// A Firebird tool sends its whole request the moment it connects, before any watch can look:
// it is started against a server of this computer only while an admitted account (here this
// process's own) holds the server's port; nothing there is a refusal naming the server, told
// where refusals are told. A server of another computer is not looked at.
TEST(DatabaseAttachmentTest, AToolIsStartedOnlyWhileAnAdmittedAccountHoldsTheServersPort) {
    const quint16 port = FreePort();
    ASSERT_NE(port, 0);
    const QString database = QStringLiteral("127.0.0.1/%1:/var/lib/tessaline/S1.FDB").arg(port);
    QString told;
    DatabaseAttachment::SetRefusalTold([&](const QString& line) { told += line + '\n'; });
    ProcessRunner::Request request;
    QString refusal;
    EXPECT_FALSE(DatabaseAttachment::GuardTool(database, request, refusal));
    EXPECT_TRUE(refusal.contains(QStringLiteral("127.0.0.1/%1").arg(port)))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("rien n'écoute"))) << refusal.toStdString();
    EXPECT_FALSE(static_cast<bool>(request.watch));
    EXPECT_EQ(told, refusal + '\n');

    QTcpServer own;
    ASSERT_TRUE(own.listen(QHostAddress::LocalHost, port));
    EXPECT_TRUE(DatabaseAttachment::GuardTool(database, request, refusal)) << refusal.toStdString();
    EXPECT_TRUE(refusal.isEmpty());
    EXPECT_TRUE(static_cast<bool>(request.watch));

    ProcessRunner::Request remote;
    EXPECT_TRUE(DatabaseAttachment::GuardTool(QStringLiteral("192.0.2.10/%1:/x.fdb").arg(port),
                                              remote, refusal))
        << refusal.toStdString();
    DatabaseAttachment::SetRefusalTold({});
}

class StandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::ForeignAccount::CanSwitch())
            GTEST_SKIP() << "needs root, to run the stand-in as nobody";
        FirebirdEnvironment::Prepare();
        port_ = FreePort();
        ASSERT_NE(port_, 0);
    }
    QSqlDatabase Connection(const QString& host) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "stand-in " + host);
        names_ << db.connectionName();
        db.setDatabaseName(
            QStringLiteral("%1/%2:/var/lib/tessaline/Tessaline.fdb").arg(host).arg(port_));
        db.setUserName("TESSALINE");
        db.setPassword(Password);
        return db;
    }
    void TearDown() override {
        for (const QString& name : names_)
            QSqlDatabase::removeDatabase(name);
    }

    static constexpr const char* Password = "Xk7mQ2pWz9";
    quint16 port_ = 0;
    QStringList names_;
};

// Named by its address, the server's port held by another account is refused before
// connecting: the stand-in gets no connection at all, and the line names its account.
TEST_F(StandInTest, APortOfAnotherAccountIsRefusedBeforeAnythingIsSent) {
    FirebirdStandIn standIn(port_, FirebirdStandIn::Mode::Accept);
    ASSERT_TRUE(standIn.WaitListening());
    QString told;
    DatabaseAttachment::SetRefusalTold([&](const QString& line) { told += line + '\n'; });
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        QSqlDatabase db = Connection(host);
        QString refusal;
        EXPECT_FALSE(DatabaseAttachment::Open(db, refusal)) << host.toStdString();
        EXPECT_FALSE(db.isOpen());
        EXPECT_TRUE(refusal.contains("nobody (65534)")) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("127.0.0.1/%1").arg(port_)))
            << refusal.toStdString();
    }
    const FirebirdAdmin::Result probe = FirebirdAdmin::ProbeAttach(
        QStringLiteral("127.0.0.1/%1:/x.fdb").arg(port_), "TESSALINE", Password, 4);
    EXPECT_FALSE(probe);
    EXPECT_EQ(probe.failure, FirebirdAdmin::Failure::ServerDown);
    EXPECT_TRUE(probe.message.contains("nobody (65534)"));
    QTest::qWait(200);
    EXPECT_EQ(standIn.Accepted(), 0);
    EXPECT_TRUE(standIn.Received().isEmpty());
    // Told once however many attempts.
    EXPECT_EQ(told.count('\n'), 1) << told.toStdString();
    DatabaseAttachment::SetRefusalTold({});
}

// Reached by a name, so that the client connects before any look: the stand-in answers the
// login as accepted and authenticated and the attachment as a success, and the check of the
// connection made refuses it before any statement: the stand-in sees at most the attachment and
// its end, never a transaction or a statement.
TEST_F(StandInTest, AConnectionToAnotherAccountIsDetachedBeforeAnyStatement) {
    const QString name = OwnName();
    if (name.isEmpty())
        GTEST_SKIP() << "this computer's name does not lead to loopback";
    FirebirdStandIn standIn(port_, FirebirdStandIn::Mode::Accept);
    ASSERT_TRUE(standIn.WaitListening());
    QSqlDatabase db = Connection(name);
    QString refusal;
    EXPECT_FALSE(DatabaseAttachment::Open(db, refusal));
    EXPECT_FALSE(db.isOpen());
    EXPECT_TRUE(refusal.contains("nobody (65534)")) << refusal.toStdString();
    QTest::qWait(500);
    const QList<int> operations = standIn.Operations();
    // The stand-in took the connection (the name was not looked at before connecting). On a busy
    // machine the watch may cut it before the client's attachment is sent, which is earlier
    // still; either way no transaction or statement follows.
    ASSERT_GE(standIn.Accepted(), 1) << "the stand-in was not reached: the test shows nothing";
    EXPECT_FALSE(operations.contains(FirebirdStandIn::OpTransaction));
    EXPECT_FALSE(operations.contains(FirebirdStandIn::OpPrepareStatement));

    // The client library's own attachment alike.
    const FirebirdAdmin::Result probe = FirebirdAdmin::ProbeAttach(
        QStringLiteral("%1/%2:/x.fdb").arg(name).arg(port_), "TESSALINE", Password, 4);
    EXPECT_FALSE(probe);
    EXPECT_TRUE(probe.message.contains("nobody (65534)")) << probe.message.toStdString();
}

// Asked for the legacy login, the client sends nothing of the password: not the hash the legacy
// method would send (the DES crypt of its first 8 characters), nor the password itself. The
// stand-in runs as this account, which the attachment watch lets through: a stand-in of another
// account may be cut before the client has sent anything, and the test would show nothing.
TEST_F(StandInTest, AskedForTheLegacyLoginTheClientSendsNoHashOfThePassword) {
    const QString name = OwnName();
    if (name.isEmpty())
        GTEST_SKIP() << "this computer's name does not lead to loopback";
    FirebirdStandIn standIn(port_, FirebirdStandIn::Mode::AskLegacy, false, 120000, geteuid(),
                            getegid());
    ASSERT_TRUE(standIn.WaitListening());
    const FirebirdAdmin::Result probe = FirebirdAdmin::ProbeAttach(
        QStringLiteral("%1/%2:/x.fdb").arg(name).arg(port_), "TESSALINE", Password, 4);
    EXPECT_FALSE(probe);
    QTest::qWait(500);
    const QByteArray received = standIn.Received();
    ASSERT_TRUE(standIn.Operations().contains(FirebirdStandIn::OpConnect))
        << "the stand-in was not reached: the test shows nothing";
    crypt_data data{};
    const QByteArray hash =
        QByteArray(crypt_r(QByteArray(Password).left(8).constData(), "9z", &data)).mid(2);
    ASSERT_EQ(hash.size(), 11);
    EXPECT_FALSE(received.contains(hash)) << "the legacy hash was sent";
    EXPECT_FALSE(received.contains(Password));
}

// Reached by a name (nothing is looked at before connecting), a stand-in of another account that
// answers the connection and then holds the attachment's request: the connection is shut down at
// once, long before the connection time-out, for the driver's opening and the client library's
// own attachments alike, and each time is told with the holder, not once for a run.
TEST_F(StandInTest, AConnectionHeldByAnotherAccountIsShutDownAtOnceAndToldEachTime) {
    const QString name = OwnName();
    if (name.isEmpty())
        GTEST_SKIP() << "this computer's name does not lead to loopback";
    // The stand-in ends by itself after 20 s: a build that waits for it fails instead of hanging.
    FirebirdStandIn standIn(port_, FirebirdStandIn::Mode::AcceptThenHold, false, 20000);
    ASSERT_TRUE(standIn.WaitListening());
    QStringList told;
    DatabaseAttachment::SetShutDownTold([&](const QString& line) { told << line; });
    const auto given = [&](const QString& refusal, qint64 elapsed) {
        EXPECT_TRUE(refusal.contains("nobody (65534)")) << refusal.toStdString();
        EXPECT_LT(elapsed, 2000) << "not shut down at once: " << refusal.toStdString();
    };
    QElapsedTimer timer;
    QSqlDatabase db = Connection(name);
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString refusal;
        timer.start();
        EXPECT_FALSE(DatabaseAttachment::Open(db, refusal, std::chrono::seconds(8)));
        given(refusal, timer.elapsed());
        EXPECT_FALSE(db.isOpen());
    }
    timer.start();
    const FirebirdAdmin::Result probe = FirebirdAdmin::ProbeAttach(
        QStringLiteral("%1/%2:/x.fdb").arg(name).arg(port_), "TESSALINE", Password, 8);
    EXPECT_FALSE(probe);
    EXPECT_EQ(probe.failure, FirebirdAdmin::Failure::ServerDown);
    given(probe.message, timer.elapsed());
    timer.start();
    const FirebirdAdmin::Result created = FirebirdAdmin::CreateDatabase(
        QStringLiteral("%1/%2:/x.fdb").arg(name).arg(port_), "TESSALINE", Password);
    EXPECT_FALSE(created);
    given(created.message, timer.elapsed());
    DatabaseAttachment::SetShutDownTold({});

    EXPECT_EQ(told.size(), 4) << told.join('\n').toStdString();
    ASSERT_TRUE(test::WaitFor([&] { return standIn.HeldMs().size() >= 4; }, 5000));
    EXPECT_GE(standIn.Accepted(), 4);
    EXPECT_TRUE(standIn.Operations().contains(FirebirdStandIn::OpAttach))
        << "the stand-in was not reached: the test shows nothing";
    EXPECT_FALSE(standIn.Operations().contains(FirebirdStandIn::OpTransaction));
    for (int held : standIn.HeldMs())
        EXPECT_LT(held, 2000);
}

// A listener of an account the gate admits (this process's own) that takes the connection,
// answers its first packet and holds the attachment, then ends 6 s after it started: a server that
// took the connection is waited for past the caller's bound (3 s) (an engine slow to start, whose
// wait the client's `ConnectionTimeout` bounds), and the call fails only when the server gives it
// up. No other account is needed.
TEST(AttachmentWatchTest, AnAttachmentTakenByTheServerIsWaitedForPastItsBound) {
    constexpr int BoundS = 3;
    constexpr int LifeMs = 6000;
    FirebirdEnvironment::Prepare();
    ASSERT_GT(AttachmentWatch::AnsweredBound().count(), 5);
    const quint16 port = FreePort();
    ASSERT_NE(port, 0);
    const QString database = QStringLiteral("127.0.0.1/%1:/x.fdb").arg(port);
    {
        FirebirdStandIn standIn(port, FirebirdStandIn::Mode::AcceptThenHold, false, LifeMs,
                                geteuid(), getegid());
        ASSERT_TRUE(standIn.WaitListening());
        QElapsedTimer timer;
        timer.start();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "held by its own account");
            db.setDatabaseName(database);
            db.setUserName("TESSALINE");
            db.setPassword("secret");
            QString refusal;
            // (A bound of 3 s leaves the stand-in time to take the connection on a busy machine,
            // where 2 s once did not; it holds it until it ends, past the bound either way.)
            EXPECT_FALSE(DatabaseAttachment::Open(db, refusal, std::chrono::seconds(BoundS)));
            // Not the watch's: the server's own end.
            EXPECT_FALSE(refusal.contains("attachement non fait"))
                << refusal.toStdString() << " (the stand-in took " << standIn.Accepted()
                << " connections, " << standIn.Operations().size() << " packets)";
            EXPECT_FALSE(db.isOpen());
        }
        QSqlDatabase::removeDatabase("held by its own account");
        EXPECT_GE(timer.elapsed(), BoundS * 1000 + 500);
        ASSERT_TRUE(standIn.Operations().contains(FirebirdStandIn::OpAttach))
            << "the stand-in was not reached: the test shows nothing";
    }
    FirebirdStandIn standIn(port, FirebirdStandIn::Mode::AcceptThenHold, false, LifeMs, geteuid(),
                            getegid());
    ASSERT_TRUE(standIn.WaitListening());
    QElapsedTimer timer;
    timer.start();
    const FirebirdAdmin::Result probe =
        FirebirdAdmin::ProbeAttach(database, "TESSALINE", "secret", BoundS);
    EXPECT_FALSE(probe);
    EXPECT_GE(timer.elapsed(), BoundS * 1000 + 500);
}

} // namespace
} // namespace tess
