// QuorvaneConfig's gsec behind the Firebird server's gate: not started while another account
// holds the server's port (either loopback side, gsec being given no address), and stopped when
// its own connection leads to a listener of another account that took the port after the look.
#include "common/RegistryHelpers.h"
#include "gateway/config/DatabaseServerTools.h"
#include "tests/gatewayconfig/ConfigFixture.h"
#include "tests/support/FirebirdStandIn.h"
#include "tests/support/ForeignAccount.h"
#include "tests/support/ProgramPort.h"
#include "tests/support/RecordingProcessLauncher.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tess {
namespace {

using test::FirebirdStandIn;

class DatabaseServerToolsGateTest : public ConfigFixture {
protected:
    void SetUp() override {
        if (!test::ForeignAccount::CanSwitch())
            GTEST_SKIP() << "needs root, to run a stand-in as nobody";
        ConfigFixture::SetUp();
        port_ = test::ProgramPort();
        ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey,
                                         QStringLiteral("DatabaseLocal"),
                                         QStringLiteral("127.0.0.1/%1:").arg(port_)));
    }
    static const QString& Purpose() {
        static const QString purpose =
            QStringLiteral("Changement du mot de passe de l'administrateur SYSDBA de la base de "
                           "données : ");
        return purpose;
    }
    quint16 port_ = 0;
};

// Another account listening on the server's port: gsec is not started, and the failure names
// the holder with the gate's line.
TEST_F(DatabaseServerToolsGateTest, GsecIsNotStartedWhileAnotherAccountHoldsThePort) {
    {
        FirebirdStandIn standIn(port_, FirebirdStandIn::Mode::Accept, false, 60000);
        ASSERT_TRUE(standIn.WaitListening());
        RecordingProcessLauncher launcher;
        DatabaseServerTools tools(launcher, DatabaseToolSettings::Read(), true);
        tools.ChangeAdministratorPassword();
        EXPECT_TRUE(launcher.Runs().empty());
        ASSERT_EQ(tools.Failures().size(), 1);
        EXPECT_TRUE(tools.Failures()[0].startsWith(Purpose()));
        EXPECT_TRUE(tools.Failures()[0].contains(
            QStringLiteral("127.0.0.1/%1 tenu par le compte nobody (65534)").arg(port_)))
            << tools.Failures()[0].toStdString();
        EXPECT_EQ(standIn.Accepted(), 0);
    }
}

// The port free when gsec is looked at, taken by another account's stand-in before gsec
// connects: gsec is stopped while it waits on the stand-in, the failure names it, and the new
// password is not kept as the current one.
TEST_F(DatabaseServerToolsGateTest, GsecWhoseConnectionLeadsToAnotherAccountIsStopped) {
    // gsec in this test: connects to the port and waits for the server's answer.
    const QString gsec = MakeTool(QStringLiteral("gsec-connecting"));
    {
        QFile file(gsec);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/bash\nexec 3<>/dev/tcp/127.0.0.1/%1 || exit 3\n"
                                  "read -r -u 3 answer\nexit 0\n")
                       .arg(port_)
                       .toUtf8());
    }
    WriteTool(DatabaseToolSettings::GsecValue, gsec);

    // Runs the request for real, once the stand-in has taken the port.
    struct SwappingLauncher : ProcessLauncher {
        std::function<void()> beforeRun;
        ProcessRunner::Result Run(const ProcessRunner::Request& request) override {
            beforeRun();
            return ProcessLauncher::Run(request);
        }
    } launcher;
    std::unique_ptr<FirebirdStandIn> standIn;
    launcher.beforeRun = [&] {
        standIn =
            std::make_unique<FirebirdStandIn>(port_, FirebirdStandIn::Mode::Accept, false, 60000);
        ASSERT_TRUE(standIn->WaitListening());
    };
    DatabaseServerTools tools(launcher, DatabaseToolSettings::Read(), true);
    tools.ChangeAdministratorPassword();
    ASSERT_TRUE(standIn);
    ASSERT_EQ(tools.Failures().size(), 1);
    EXPECT_EQ(tools.Failures()[0],
              Purpose() + QStringLiteral("Serveur Firebird 127.0.0.1/%1 tenu par le compte nobody "
                                         "(65534), ni root ni le compte du serveur : connexion "
                                         "refusée avant toute requête")
                              .arg(port_));
    EXPECT_FALSE(Registry::ReadValue(Registry::Root::Machine, DatabaseRegistryKey,
                                     DatabaseToolSettings::AdministratorPasswordValue));
}

} // namespace
} // namespace tess
