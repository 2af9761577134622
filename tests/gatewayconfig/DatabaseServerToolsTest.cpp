/*
 * Drives the removal of the database service and the change of the administrator's password,
 * without starting a program or reaching a server. Settings are read from the machine registry
 * root when the tools object is built, its runs go to the recording launcher and its password
 * change to the fixture's changer. Scripted results and answers are taken in order, so they must
 * be queued before the call that uses them. Each step that fails adds an entry to Failures() and
 * the steps after it still run; FailureReport() joins the entries under a heading.
 */
#include "gateway/config/DatabaseServerTools.h"
#include "tests/gatewayconfig/ConfigFixture.h"
#include "tests/support/RecordingProcessLauncher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tess {
namespace {

class DatabaseServerToolsTest : public ConfigFixture {
protected:
    // The settings are read here, once per object: a registry value must be written before this
    // call to count, and a later write is seen only by the next object. Root is a flag, not the
    // account of the test run, so both command forms can be checked under any account.
    DatabaseServerTools Tools(bool root) {
        return DatabaseServerTools(launcher_, DatabaseToolSettings::Read(), root, Changer());
    }
    // The order matters to the tests: stop and disable take the first two scripted results, and
    // the password change comes last.
    void RunAll(DatabaseServerTools& tools) {
        tools.RemoveDatabaseService();
        tools.ChangeAdministratorPassword();
    }
    RecordingProcessLauncher launcher_;
};

TEST_F(DatabaseServerToolsTest,
       AsRootRunsSystemctlDirectlyThenChangesThePasswordWithItsSecretsOffTheCommandLine) {
    auto tools = Tools(true);
    RunAll(tools);
    // The registry holds only the tool paths here, so the unit, both passwords and port 3050 are
    // the settings' defaults.
    ExpectThreeRuns(launcher_.Runs(), true, "Korval", "plumtiger", "MIPLUDOX");
    EXPECT_TRUE(tools.Failures().isEmpty());
    EXPECT_TRUE(tools.FailureReport().isEmpty());
}

TEST_F(DatabaseServerToolsTest,
       OtherwiseTheElevationHelperRunsSystemctlAndThePasswordChangeStaysUnelevated) {
    // The unit's name is stored beside the tool paths, while the passwords are under the database
    // key.
    ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, ToolsRegistryKey,
                                     DatabaseToolSettings::ServerUnitValue, "firebird-maker"));
    WritePassword(DatabaseToolSettings::AdministratorPasswordValue, "old secret");
    WritePassword(DatabaseToolSettings::NewAdministratorPasswordValue, "NEWSECRET");
    auto tools = Tools(false);
    RunAll(tools);
    ExpectThreeRuns(launcher_.Runs(), false, "firebird-maker", "old secret", "NEWSECRET");
}

// The password change needs no tool, so with systemctl unusable it still succeeds: two failures
// are expected, not three.
TEST_F(DatabaseServerToolsTest, ToolsAreTakenOnlyFromTheirConfiguredPlaces) {
    WriteTool(DatabaseToolSettings::SystemctlValue, "systemctl"); // a bare name: never the PATH
    auto tools = Tools(true);
    RunAll(tools);
    EXPECT_TRUE(launcher_.Runs().empty());
    ASSERT_EQ(tools.Failures().size(), 2);
    EXPECT_TRUE(tools.Failures()[0].startsWith("Arrêt du serveur de base de données Korval"));
    EXPECT_TRUE(tools.Failures()[0].contains("programme introuvable : systemctl"));
    EXPECT_TRUE(tools.Failures()[1].startsWith("Désactivation"));

    // A file that is there but cannot be run is not a tool either.
    QFile::setPermissions(systemctl_, QFile::ReadOwner | QFile::WriteOwner);
    QString reason;
    // Only the execute permission differs between the two files: systemctl_ has just lost it,
    // pkexec_ still has it.
    EXPECT_FALSE(DatabaseServerTools::ToolReady(systemctl_, &reason));
    EXPECT_TRUE(DatabaseServerTools::ToolReady(pkexec_, &reason));
}

TEST_F(DatabaseServerToolsTest, AMissingOrRefusedHelperIsAFailureAndTheNextRunGoesOn) {
    WriteTool(DatabaseToolSettings::ElevationValue, toolFolder_ + "/no-pkexec");
    auto missing = Tools(false);
    missing.RemoveDatabaseService();
    // The helper is looked for before anything is launched, so a missing one leaves no run behind,
    // and the results scripted below go to the second object.
    EXPECT_TRUE(launcher_.Runs().empty());
    ASSERT_EQ(missing.Failures().size(), 2);
    EXPECT_TRUE(missing.Failures()[0].contains("élévation impossible, programme introuvable"));

    WriteTool(DatabaseToolSettings::ElevationValue, pkexec_);
    // The two helper codes, 126 and 127, are told as a refused elevation and not as an exit code
    // of systemctl, which never ran.
    launcher_.ScriptResult(RecordingProcessLauncher::Ended(
        DatabaseServerTools::ElevationDismissed, "Error executing command as another user: "
                                                 "Request dismissed\n"));
    launcher_.ScriptResult(RecordingProcessLauncher::Ended(DatabaseServerTools::ElevationRefused));
    auto refused = Tools(false);
    RunAll(refused);
    EXPECT_EQ(launcher_.Runs().size(), 2u);
    // The password change went through despite the refusals, as it does not use the helper;
    // otherwise there would be a third entry.
    ASSERT_EQ(refused.Failures().size(), 2);
    // What the tool said follows on its own line, with its trailing line break removed so that the
    // report has no blank line.
    EXPECT_EQ(refused.Failures()[0],
              "Arrêt du serveur de base de données Korval : élévation refusée (" + pkexec_ +
                  ", code 126)\nError executing command as another user: Request dismissed");
    EXPECT_TRUE(refused.Failures()[1].contains("code 127"));
}

TEST_F(DatabaseServerToolsTest, FailedRunsAreReportedWithWhatTheToolSaid) {
    // The stop takes this result and the disable the next one: a program that could not be
    // launched, then one that ran and ended with code 1. The two are worded differently.
    launcher_.ScriptResult(RecordingProcessLauncher::NotStarted());
    launcher_.ScriptResult(
        RecordingProcessLauncher::Ended(1, "Failed to disable unit: Unit Korval.service does "
                                           "not exist\n"));
    auto tools = Tools(true);
    RunAll(tools);
    ASSERT_EQ(tools.Failures().size(), 2);
    EXPECT_EQ(tools.Failures()[0], "Arrêt du serveur de base de données Korval : lancement "
                                   "impossible de " +
                                       systemctl_);
    EXPECT_EQ(tools.Failures()[1], "Désactivation du serveur de base de données Korval : code "
                                   "de fin 1\nFailed to disable unit: Unit Korval.service does "
                                   "not exist");
    EXPECT_TRUE(tools.FailureReport().startsWith("Les opérations suivantes n'ont pas abouti :\n"));
}

TEST_F(DatabaseServerToolsTest, TheServersRefusalIsAFailureAndNoPasswordIsShown) {
    // An answer that echoes what it was given: the report masks both passwords.
    answers_ << "Your user name and password are not defined (plumtiger)\ninvalid MIPLUDOX";
    auto tools = Tools(true);
    tools.ChangeAdministratorPassword();
    EXPECT_TRUE(launcher_.Runs().empty());
    ASSERT_EQ(tools.Failures().size(), 1);
    // Each password is replaced by eight asterisks, whatever its length, so the mask does not tell
    // how long the password is.
    EXPECT_EQ(tools.Failures()[0],
              "Changement du mot de passe de l'administrateur SYSDBA de la base de données : "
              "Your user name and password are not defined (********)\ninvalid ********");
    EXPECT_FALSE(tools.FailureReport().contains("plumtiger"));
    EXPECT_FALSE(tools.FailureReport().contains("MIPLUDOX"));
}

TEST_F(DatabaseServerToolsTest, OnlyASuccessfulChangeMakesTheNewPasswordTheCurrentOne) {
    WritePassword(DatabaseToolSettings::AdministratorPasswordValue, "old secret");
    WritePassword(DatabaseToolSettings::NewAdministratorPasswordValue, "NEWSECRET");

    // The server refused the change: it still has the old password, and so do the settings.
    answers_ << "Your user name and password are not defined";
    // The queued answer is used up here. The two later changes find the queue empty, which the
    // changer answers with an empty text, meaning success.
    auto refused = Tools(true);
    refused.ChangeAdministratorPassword();
    ASSERT_EQ(refused.Failures().size(), 1);
    EXPECT_EQ(DatabaseToolSettings::Read().administratorPassword, "old secret");

    // Done: the next save logs in with the password the server now has, kept enciphered.
    auto done = Tools(true);
    done.ChangeAdministratorPassword();
    EXPECT_TRUE(done.Failures().isEmpty());
    EXPECT_EQ(DatabaseToolSettings::Read().administratorPassword, "NEWSECRET");
    QFile root(Registry::RootFile(Registry::Root::Machine));
    ASSERT_TRUE(root.open(QIODevice::ReadOnly));
    // The raw file is searched because reading through the settings would decipher the value. The
    // text would also show up here if either stored password were in clear.
    EXPECT_FALSE(root.readAll().contains("NEWSECRET"));
    root.close();
    auto again = Tools(true);
    again.ChangeAdministratorPassword();
    // The third object read the settings after the second one's success, so it logs in with the
    // new password. Changing a password to itself is not a failure.
    EXPECT_EQ(changes_.back().password, "NEWSECRET");
    EXPECT_TRUE(again.Failures().isEmpty());
}

// The new administrator password lands in a machine root that no other account reads: one that
// an older set-up left readable by everyone loses that as the password is written.
TEST_F(DatabaseServerToolsTest, TheNewPasswordIsKeptInAMachineRootOtherAccountsCannotRead) {
    const QByteArray root = QFile::encodeName(Registry::RootFile(Registry::Root::Machine));
    struct stat made {};
    ASSERT_EQ(::stat(root.constData(), &made), 0);
    // The mask leaves out the group's read bit, so 0600 and 0640 pass while 0644 or 0660 fail.
    EXPECT_EQ(made.st_mode & 0077 & ~0040, 0u) << std::oct << made.st_mode;
    ASSERT_EQ(::chmod(root.constData(), 0644), 0);
    WritePassword(DatabaseToolSettings::NewAdministratorPasswordValue, "NEWSECRET");
    auto done = Tools(true);
    done.ChangeAdministratorPassword();
    ASSERT_TRUE(done.Failures().isEmpty());
    EXPECT_EQ(DatabaseToolSettings::Read().administratorPassword, "NEWSECRET");
    struct stat kept {};
    ASSERT_EQ(::stat(root.constData(), &kept), 0);
    // Only the bits of other accounts are checked this time: 0644 gives 4 and fails, 0640 gives 0.
    EXPECT_EQ(kept.st_mode & 0007, 0u) << std::oct << kept.st_mode;
}

TEST_F(DatabaseServerToolsTest, AChangedPasswordThatCannotBeKeptIsAFailure) {
    auto tools = Tools(true);
    // The machine root turns unwritable once the settings are read.
    const QString root = Registry::RootFile(Registry::Root::Machine);
    // A folder in the file's place makes the write fail even for root, whom permission bits would
    // not stop.
    ASSERT_TRUE(QFile::remove(root));
    ASSERT_TRUE(QDir().mkpath(root));
    tools.ChangeAdministratorPassword();
    // Removed before the checks, because the fixture's TearDown deletes a file and would leave
    // this folder in the way of later tests.
    ASSERT_TRUE(QDir(root).removeRecursively());
    ASSERT_EQ(tools.Failures().size(), 1);
    EXPECT_TRUE(tools.Failures()[0].startsWith(
        "Changement du mot de passe de l'administrateur SYSDBA de la base de données : "))
        << qPrintable(tools.Failures()[0]);
    // The server took the new password but the settings still hold the old one, so the failure
    // must say that it was not recorded.
    EXPECT_TRUE(tools.Failures()[0].contains("non enregistré")) << qPrintable(tools.Failures()[0]);
    EXPECT_FALSE(tools.FailureReport().contains("MIPLUDOX"));
}

} // namespace
} // namespace tess
