// Tessaline.fdb on the test's Firebird server: installed through it, opened by the workstation
// module and tested by the database dialog through the machine's "host/port:" prefix, and the
// texts the operator reads when the password is wrong or the server is stopped.
#include "common/RegistryHelpers.h"
#include "common/platform/DataFolder.h"
#include "common/platform/Registry.h"
#include "common/texts/MessageTable.h"
#include "tests/server/ServerWorkstationTest.h"
#include "tests/support/FirebirdStandIn.h"
#include "workstation/core/TdlgBasedeDonnees.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

namespace tess::test {
namespace {

const QString WrongPassword = QStringLiteral("not-the-password");
// The texts of the Firebird client for these failures.
const QString LoginRefused = QStringLiteral("Your user name and password are not defined");
const QString ServerUnreachable = QStringLiteral("Unable to complete network request to host");

class ApplicationServerTest : public ServerWorkstationTest {
protected:
    // Runs a program of the build with extra environment; its exit code, its output in `output`.
    int Run(const QString& program, const QStringList& arguments, const QProcessEnvironment& extra,
            QString& output) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(extra);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        process.waitForFinished(60000);
        output = QString::fromLocal8Bit(process.readAll());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QString TestButtonMessage(const QString& password) {
        QString enciphered = password;
        app_->EncryptPassword(enciphered);
        TdlgBasedeDonnees dialog(nullptr, QString::fromLatin1(User), enciphered, sink_);
        EXPECT_EQ(dialog.TestDatabaseString(), ThroughServer("Tessaline.fdb"));
        sink_.Clear();
        QTest::mouseClick(dialog.btnTest, Qt::LeftButton);
        return sink_.Texts().join('|');
    }
};

// The installer creates the database through the server, and the module opens it by the
// machine's settings: its default rows answer.
TEST_F(ApplicationServerTest, InstalledThroughTheServerAndOpenedByTheWorkstation) {
    ASSERT_TRUE(QFile::remove(DataFolder() + "Tessaline.fdb"));
    QProcessEnvironment environment;
    environment.insert("TESSALINE_DATABASE_SERVER", Server().Prefix());
    environment.insert("ISC_USER", User);
    environment.insert("ISC_PASSWORD", Server().Password());
    QString output;
    ASSERT_EQ(Run("/bin/sh",
                  {TESSALINE_SOURCE_DIR "/install/install-application-database.sh", DataFolder()},
                  environment, output),
              0)
        << output.toStdString();
    ASSERT_TRUE(QFile::exists(DataFolder() + "Tessaline.fdb"));
    EXPECT_FALSE(output.contains(Server().Password()));

    Connect();
    EXPECT_EQ(app_->DatabaseFolder(), Server().Prefix() + DataFolder());
    EXPECT_EQ(app_->cnxApplication().databaseName(), ThroughServer("Tessaline.fdb"));
    EXPECT_EQ(app_->CountSites(), 0);
    EXPECT_EQ(Count("select count(*) from T_OPERATEURS_OPR where OPR_ID = 1"), 1);
    // The file is left only when the server let go of its temporary name.
    EXPECT_EQ(QDir(DataFolder()).entryList({".Tessaline*"}, QDir::Files | QDir::Hidden),
              QStringList());
}

// The set-up tool of a workstation writes what every program reads: the prefix before the
// data folder, the user, and the password enciphered, never in clear.
TEST_F(ApplicationServerTest, TheSetUpToolWritesTheSettingsTheWorkstationConnectsWith) {
    Registry::DeleteKey(Registry::Root::Machine, DatabaseRegistryKey);
    QProcessEnvironment environment;
    environment.insert("TESSALINE_DATABASE_PASSWORD", Server().Password());
    QString output;
    ASSERT_EQ(Run(TESSALINE_PROGRAMS_DIR "/TessalineDatabaseSettings",
                  {"127.0.0.1", QString::number(Server().Port())}, environment, output),
              0)
        << output.toStdString();
    EXPECT_FALSE(output.contains(Server().Password()));
    EXPECT_EQ(Registry::ReadString(Registry::Root::Machine, DatabaseRegistryKey, "DatabaseLocal"),
              Server().Prefix());
    EXPECT_EQ(Registry::ReadString(Registry::Root::Machine, DatabaseRegistryKey, "DatabaseUser"),
              "SYSDBA");
    const QString stored =
        Registry::ReadString(Registry::Root::Machine, DatabaseRegistryKey, "DatabasePass");
    EXPECT_NE(stored, Server().Password());
    QString deciphered = stored;
    app_->DecryptPassword(deciphered);
    EXPECT_EQ(deciphered, Server().Password());

    Connect();
    EXPECT_EQ(app_->cnxApplication().databaseName(), ThroughServer("Tessaline.fdb"));

    // Without the password in its environment the tool writes nothing.
    EXPECT_EQ(Run(TESSALINE_PROGRAMS_DIR "/TessalineDatabaseSettings", {"otherhost"}, {}, output),
              2);
    EXPECT_EQ(Registry::ReadString(Registry::Root::Machine, DatabaseRegistryKey, "DatabaseLocal"),
              Server().Prefix());
}

// The test button reaches the server by the machine's prefix; a failure shows lstTextes 44, the
// dialog's colon and the driver's own text, never the password. The program's own connection
// to Tessaline.fdb is left as it was.
TEST_F(ApplicationServerTest, TheDialogsTestButtonSucceedsAndFailsWithTheDriversText) {
    Connect();
    EXPECT_EQ(TestButtonMessage(Server().Password()), MessageTable::Textes(45));
    EXPECT_EQ(sink_.Messages().front().kind, MessageKind::Information);
    EXPECT_TRUE(app_->IsConnected());

    struct Case {
        const char* what;
        bool stopServer;
        QString driverText;
    };
    const Case cases[] = {
        {"wrong password", false, LoginRefused},
        {"server stopped", true, ServerUnreachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stopServer)
            Server().Stop();
        const QString failure =
            TestButtonMessage(c.stopServer ? Server().Password() : WrongPassword);
        EXPECT_TRUE(failure.startsWith(MessageTable::Textes(44) + ":\n")) << failure.toStdString();
        EXPECT_TRUE(failure.contains(c.driverText)) << failure.toStdString();
        EXPECT_EQ(sink_.Messages().front().kind, MessageKind::Error);
        EXPECT_FALSE(failure.contains(WrongPassword));
        EXPECT_FALSE(failure.contains(Server().Password()));
    }
    ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
}

// The home window's first show says why Tessaline.fdb cannot be opened: the driver's own text
// for a refused password and for a server that does not answer, and the account holding the
// server's port for a stand-in of another account there, which gets nothing (root's runs only);
// no session opens.
TEST_F(ApplicationServerTest, AWrongPasswordOrAStoppedServerReachTheOperatorAsTheDriverSaysIt) {
    struct Case {
        const char* what;
        bool stopServer;
        bool standIn;
        QString driverText;
    };
    const Case cases[] = {
        {"wrong password", false, false, LoginRefused},
        {"server stopped", true, false, ServerUnreachable},
        {"another account on the server's port", true, true, QStringLiteral("nobody (65534)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.standIn && !ForeignAccount::CanSwitch())
            continue;
        if (c.stopServer) {
            UseServer(Server().Password());
            Server().Stop();
        } else {
            UseServer(WrongPassword);
        }
        std::unique_ptr<FirebirdStandIn> standIn;
        if (c.standIn) {
            standIn =
                std::make_unique<FirebirdStandIn>(Server().Port(), FirebirdStandIn::Mode::Accept);
            ASSERT_TRUE(standIn->WaitListening());
        }
        QString error;
        EXPECT_NE(app_->ConnectApplicationDatabase(error), 0);
        EXPECT_TRUE(error.contains(c.driverText)) << error.toStdString();
        EXPECT_FALSE(app_->IsConnected());

        sink_.Clear();
        Show();
        ASSERT_FALSE(sink_.Texts().isEmpty());
        const QString shown = sink_.Texts().first();
        EXPECT_TRUE(shown.contains(c.driverText)) << shown.toStdString();
        EXPECT_EQ(app_->CurrentSession(), nullptr);
        archives_.reset();
        home_.reset();
        if (standIn) {
            EXPECT_EQ(standIn->Accepted(), 0);
            EXPECT_TRUE(standIn->Received().isEmpty());
        }
    }
    ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
}

} // namespace
} // namespace tess::test
