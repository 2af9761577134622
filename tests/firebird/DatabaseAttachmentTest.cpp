// The one way the programs attach to a database: a server of this computer is believed only
// when its port's account is the server's (root, firebird, the account the settings name, or
// this process's own). A stand-in of another account on the server's port, speaking enough of
// the wire protocol to take a login and answer "success", gets nothing it could use.
#include "common/firebird/DatabaseAttachment.h"
#include "common/DatabaseMachineSettings.h"
#include "common/firebird/ClientConfiguration.h"
#include "common/firebird/FirebirdAdmin.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "tests/support/FirebirdStandIn.h"

#include <QFile>
#include <QHostInfo>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <crypt.h>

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
// connection made refuses it before any statement: the stand-in sees the attachment and its
// end, never a transaction or a statement.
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
    ASSERT_GE(standIn.Accepted(), 1);
    EXPECT_TRUE(operations.contains(FirebirdStandIn::OpAttach))
        << "the stand-in was not reached: the test shows nothing";
    EXPECT_FALSE(operations.contains(FirebirdStandIn::OpTransaction));
    EXPECT_FALSE(operations.contains(FirebirdStandIn::OpPrepareStatement));

    // The client library's own attachment alike.
    const FirebirdAdmin::Result probe = FirebirdAdmin::ProbeAttach(
        QStringLiteral("%1/%2:/x.fdb").arg(name).arg(port_), "TESSALINE", Password, 4);
    EXPECT_FALSE(probe);
    EXPECT_TRUE(probe.message.contains("nobody (65534)")) << probe.message.toStdString();
}

// Asked for the legacy login, the client sends nothing of the password: not the hash the legacy
// method would send (the DES crypt of its first 8 characters), nor the password itself.
TEST_F(StandInTest, AskedForTheLegacyLoginTheClientSendsNoHashOfThePassword) {
    const QString name = OwnName();
    if (name.isEmpty())
        GTEST_SKIP() << "this computer's name does not lead to loopback";
    FirebirdStandIn standIn(port_, FirebirdStandIn::Mode::AskLegacy);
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

} // namespace
} // namespace tess
