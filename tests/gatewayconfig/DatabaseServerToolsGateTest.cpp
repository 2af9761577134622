// QuorvaneConfig's change of the administrator's password over an attachment the Firebird
// server's gate has checked: against another account's stand-in holding the server's port
// nothing is sent and the holder is named; against a real server the new password is the one
// that logs in afterwards, and the old one no longer does.
#include "common/RegistryHelpers.h"
#include "gateway/config/DatabaseServerTools.h"
#include "tests/gatewayconfig/ConfigFixture.h"
#include "tests/support/FirebirdServerProcess.h"
#include "tests/support/FirebirdStandIn.h"
#include "tests/support/ForeignAccount.h"
#include "tests/support/ProgramPort.h"
#include "tests/support/RecordingProcessLauncher.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <gtest/gtest.h>

namespace tess {
namespace {

using test::FirebirdStandIn;

const QString Purpose = QStringLiteral(
    "Changement du mot de passe de l'administrateur SYSDBA de la base de données : ");

void WriteDatabasePort(quint16 port) {
    ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey,
                                     QStringLiteral("DatabaseLocal"),
                                     QStringLiteral("127.0.0.1/%1:").arg(port)));
}

class DatabaseServerToolsGateTest : public ConfigFixture {};

// Another account listening on the server's port: not a byte reaches it, the failure names the
// holder with the gate's line, and the new password is not kept as the current one.
TEST_F(DatabaseServerToolsGateTest, AnotherAccountHoldingThePortIsSentNothingAndNamed) {
    if (!test::ForeignAccount::CanSwitch())
        GTEST_SKIP() << "needs root, to run a stand-in as nobody";
    const quint16 port = test::ProgramPort();
    WriteDatabasePort(port);
    for (const bool ipv6 : {false, true}) {
        FirebirdStandIn standIn(port, FirebirdStandIn::Mode::Accept, ipv6, 60000);
        ASSERT_TRUE(standIn.WaitListening());
        RecordingProcessLauncher launcher;
        DatabaseServerTools tools(launcher, DatabaseToolSettings::Read(), true);
        tools.ChangeAdministratorPassword();
        ASSERT_EQ(tools.Failures().size(), 1);
        EXPECT_TRUE(tools.Failures()[0].startsWith(Purpose)) << tools.Failures()[0].toStdString();
        if (!ipv6)
            EXPECT_TRUE(tools.Failures()[0].contains(
                QStringLiteral("127.0.0.1/%1 tenu par le compte nobody (65534)").arg(port)))
                << tools.Failures()[0].toStdString();
        EXPECT_EQ(standIn.Accepted(), 0);
        EXPECT_TRUE(standIn.Received().isEmpty());
        EXPECT_FALSE(tools.FailureReport().contains("MIPLUDOX"));
        EXPECT_FALSE(Registry::ReadValue(Registry::Root::Machine, DatabaseRegistryKey,
                                         DatabaseToolSettings::AdministratorPasswordValue));
    }
}

// A real server: the change is made, kept as the current password, and the new password is
// the one the server takes from then on.
TEST_F(DatabaseServerToolsGateTest, OnARealServerTheNewPasswordLogsIn) {
    test::FirebirdServerProcess server;
    if (!server.Start())
        GTEST_SKIP() << server.Error().toStdString();
    WriteDatabasePort(server.Port());
    WritePassword(DatabaseToolSettings::AdministratorPasswordValue, server.Password());
    WritePassword(DatabaseToolSettings::NewAdministratorPasswordValue, "New'Secret\"1");
    RecordingProcessLauncher launcher;
    DatabaseServerTools tools(launcher, DatabaseToolSettings::Read(), true);
    tools.ChangeAdministratorPassword();
    EXPECT_TRUE(tools.Failures().isEmpty()) << tools.FailureReport().toStdString();
    EXPECT_TRUE(launcher.Runs().empty());
    EXPECT_EQ(DatabaseToolSettings::Read().administratorPassword, "New'Secret\"1");

    const auto logsIn = [&](const QString& password) {
        bool opened = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "logs-in");
            db.setDatabaseName(server.Prefix() + "security.db");
            db.setUserName("SYSDBA");
            db.setPassword(password);
            opened = db.open();
            db.close();
        }
        QSqlDatabase::removeDatabase("logs-in");
        return opened;
    };
    EXPECT_TRUE(logsIn("New'Secret\"1"));
    EXPECT_FALSE(logsIn(server.Password()));
}

} // namespace
} // namespace tess
