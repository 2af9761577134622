// The service's install step on its own: what it refuses before writing anything (folders the
// unit would not see, a service manager it cannot reach) and what it undoes when the manager
// refuses the unit.
#include "centralisation/ServiceInstaller.h"
#include "common/RegistryHelpers.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace tess {
namespace {

// Runs the installer's install, uninstall and unit texts against a temporary folder, with a shell
// script in place of systemctl, so that no test touches the machine's own units. `SetUp` fills an
// installation meant to be acceptable; a test changes one or more of its fields, calls the
// installer, then compares the returned flag, the `done` or `error` text and what is left on disk.
// `NothingInstalled` is the shared check that a refusal or an undo left no trace. The machine
// registry key lies outside the temporary folder, so it is deleted before and after each test.
class ServiceInstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work_.isValid());
        const QString data = work_.filePath("data");
        // One call makes the data folder too, as the lock folder lies inside it.
        ASSERT_TRUE(QDir().mkpath(data + "/firebird-lock"));
        // The service never runs as root: the data folder is another account's, as the
        // installer's step leaves it.
        if (::geteuid() == 0)
            ASSERT_EQ(::chown(QFile::encodeName(data).constData(), 65534, 65534), 0);
        // The units folder is only named here, never made: an install that succeeds has to make it
        // itself.
        installation_.unitFolder = work_.filePath("units");
        installation_.programPath = QStringLiteral(SERVICE_PROGRAM);
        installation_.dataFolder = data;
        installation_.lockFolder = data + "/firebird-lock";
        installation_.firebirdRoot = FirebirdEnvironment::Root();
        // An empty root is itself a reason for refusal, so going on without one would make the
        // tests fail for the wrong cause.
        ASSERT_FALSE(installation_.firebirdRoot.isEmpty());
        Registry::DeleteKey(Registry::Root::Machine, ServiceRegistryKey);
    }
    // Runs even when an assertion ended the test halfway, so a key written by a successful install
    // does not reach the next test.
    void TearDown() override { Registry::DeleteKey(Registry::Root::Machine, ServiceRegistryKey); }

    QString UnitPath() const { return work_.filePath("units/Service_Tessaline.service"); }
    // Covers the five things an install leaves: two unit files, their two boot links and the
    // registry key. The links are tested with `isSymLink`, because `exists` follows a link and
    // would report a dangling one, whose unit is already gone, as absent.
    bool NothingInstalled() const {
        return !QFileInfo::exists(UnitPath()) &&
               !QFileInfo(ServiceInstaller::WantsLink(installation_.unitFolder)).isSymLink() &&
               !QFileInfo::exists(work_.filePath("units/Service_Tessaline.socket")) &&
               !QFileInfo(ServiceInstaller::SocketWantsLink(installation_.unitFolder))
                    .isSymLink() &&
               !RegistryKeyExists(ServiceRegistryKey);
    }
    // A systemctl that notes its arguments, says `said` on its error output and exits `code`.
    QString FakeSystemctl(const QString& said, int code) {
        const QString path = work_.filePath("systemctl");
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The two-string `arg` fills %1 and %2 together and leaves %3 for the exit code. `said`
        // stands inside double quotes in the script, so the apostrophe of "Can't" passes, but a
        // double quote, a dollar sign or a backquote would be read by the shell. The call log is
        // appended to, one line per call, across all the fakes of a test.
        script.write(QString("#!/bin/sh\necho \"$@\" >>'%1'\necho \"%2\" >&2\nexit %3\n")
                         .arg(work_.filePath("calls"), said)
                         .arg(code)
                         .toUtf8());
        // Closed before use: the text must be on disk, and Linux refuses to execute a file still
        // open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // A log that does not exist reads as an empty string, which is how a test sees that the
    // manager was not called.
    QString Calls() const {
        QFile calls(work_.filePath("calls"));
        return calls.open(QIODevice::ReadOnly) ? QString::fromUtf8(calls.readAll()) : QString();
    }

    // Made under the test work folder rather than in /tmp, since folders in /tmp are among those
    // the installer refuses.
    QTemporaryDir work_{QStringLiteral(TESSALINE_TEST_WORK_DIR "/installer-XXXXXX")};
    ServiceInstaller::Installation installation_;
};

// Every case spoils a copy of the fixture's installation and expects its own reason, so a refusal
// for some other cause fails the test.
TEST_F(ServiceInstallerTest, RefusesWhatTheUnitCannotSeeAndWritesNothing) {
    // A build in /tmp (as a CI clone may lie) is refused for its program before any case below
    // is reached.
    if (const QString hidden = ServiceInstaller::VisibilityProblem(installation_);
        !hidden.isEmpty()) {
        QString done;
        QString error;
        EXPECT_FALSE(ServiceInstaller::Install(installation_, done, error));
        EXPECT_TRUE(error.endsWith("; nothing written")) << error.toStdString();
        EXPECT_TRUE(NothingInstalled());
        GTEST_SKIP() << hidden.toStdString();
    }
    // Folders in /tmp, as a checkout or a trial data folder may lie, and one reached through a
    // link into it.
    QTemporaryDir inTmp(QStringLiteral("/tmp/tessaline-installer-XXXXXX"));
    ASSERT_TRUE(inTmp.isValid());
    ASSERT_TRUE(QDir().mkpath(inTmp.filePath("lock")));
    ASSERT_TRUE(QDir().mkpath(inTmp.filePath("data/firebird-lock")));
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(QFile::encodeName(inTmp.filePath("data")).constData(), 65534, 65534), 0);
    ASSERT_TRUE(QDir().mkpath(inTmp.filePath("firebird")));
    // A real configuration file is copied, so that this root can be refused for where it lies and
    // not for lacking firebird.conf.
    ASSERT_TRUE(QFile::copy(installation_.firebirdRoot + "/firebird.conf",
                            inTmp.filePath("firebird/firebird.conf")));
    // The link's own path lies outside /tmp, so only following it shows where the folder really
    // is. The expected message still names the link, not its target.
    ASSERT_TRUE(QFile::link(inTmp.filePath("lock"), work_.filePath("linked-lock")));

    // The lambdas capture nothing, as they must to convert to a plain function pointer; the two
    // temporary paths are therefore passed as arguments. In `expected`, %1 stands for the folder
    // in /tmp and %2 for the work folder.
    struct Case {
        const char* name;
        void (*change)(ServiceInstaller::Installation&, const QString& tmp, const QString& work);
        QString expected;
    };
    const Case cases[] = {
        {"program in /tmp",
         [](auto& i, const QString& tmp, const QString&) {
             // The test makes no program at this path: the reason expected is the location, not a
             // missing file.
             i.programPath = tmp + "/ServiceTessaline";
         },
         "the service program %1/ServiceTessaline lies in /tmp, which the unit's private temporary "
         "folders (PrivateTmp=yes) hide from the service: build or install the programs"},
        {"program in /var/tmp",
         [](auto& i, const QString&, const QString&) {
             i.programPath = "/var/tmp/build/bin/ServiceTessaline";
         },
         "the service program /var/tmp/build/bin/ServiceTessaline lies in /var/tmp"},
        {"Firebird root in /tmp",
         [](auto& i, const QString& tmp, const QString&) { i.firebirdRoot = tmp + "/firebird"; },
         "the Firebird configuration root %1/firebird lies in /tmp"},
        {"no Firebird root",
         [](auto& i, const QString&, const QString&) { i.firebirdRoot.clear(); },
         "no Firebird configuration root (firebird.conf) beside the program nor in "
         "TESSALINE_FIREBIRD_ROOT: build or install the programs"},
        {"lock folder missing",
         [](auto& i, const QString&, const QString&) { i.lockFolder += "-missing"; },
         "-missing is missing: make it with install/install-service-account.sh"},
        {"lock folder in /tmp",
         [](auto& i, const QString& tmp, const QString&) { i.lockFolder = tmp + "/lock"; },
         "the lock folder %1/lock lies in /tmp"},
        {"lock folder linked into /tmp",
         [](auto& i, const QString&, const QString& work) { i.lockFolder = work + "/linked-lock"; },
         "the lock folder %2/linked-lock lies in /tmp"},
        {"data folder in /tmp",
         [](auto& i, const QString& tmp, const QString&) {
             // Both folders move together, keeping the lock folder inside the data folder. Both
             // then lie in /tmp, and the error must still name the data folder.
             i.dataFolder = tmp + "/data";
             i.lockFolder = tmp + "/data/firebird-lock";
         },
         "the data folder %1/data lies in /tmp"},
        {"databases through the embedded engine",
         [](auto& i, const QString&, const QString&) { i.embeddedDatabases = true; },
         "the machine settings name no Firebird server (DatabaseLocal)"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one case's change does not carry over into the next.
        ServiceInstaller::Installation installation = installation_;
        c.change(installation, inTmp.path(), work_.path());
        QString done;
        QString error;
        EXPECT_FALSE(ServiceInstaller::Install(installation, done, error)) << c.name;
        // Replaced by name and not with `arg`, which fills the lowest marker present: in
        // "%2/linked-lock", with no %1, it would put the /tmp folder where the work folder
        // belongs.
        const QString expected =
            QString(c.expected).replace("%1", inTmp.path()).replace("%2", work_.path());
        EXPECT_TRUE(error.contains(expected)) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.endsWith("; nothing written")) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(NothingInstalled()) << c.name;
    }
}

// The steps build on each other: a missing systemctl, one that fails, one that works, then an
// uninstall of what the working one installed, and a second uninstall with nothing left.
TEST_F(ServiceInstallerTest, AManagerThatCannotTakeTheUnitIsAFailureWithItsReason) {
    // A checkout in /tmp (as a CI clone may lie) is refused before the manager is asked.
    if (const QString hidden = ServiceInstaller::VisibilityProblem(installation_);
        !hidden.isEmpty())
        GTEST_SKIP() << hidden.toStdString();
    // The fixture names no systemctl, so the first install below has a manager to tell and no
    // program to tell it with.
    installation_.managerReadsUnitFolder = true;
    QString done;
    QString error;
    // No systemctl at all: nothing is written.
    EXPECT_FALSE(ServiceInstaller::Install(installation_, done, error));
    EXPECT_TRUE(error.startsWith("systemctl not found")) << error.toStdString();
    EXPECT_TRUE(NothingInstalled());

    // A systemctl that cannot reach its manager: what was written goes again.
    for (const QString said :
         {QString("System has not been booted with systemd as init system (PID 1). Can't operate."),
          QString("Failed to connect to bus: No such file or directory")}) {
        installation_.systemctl = FakeSystemctl(said, 1);
        // Cleared so that the text of the round before cannot satisfy the checks of this one.
        error.clear();
        EXPECT_FALSE(ServiceInstaller::Install(installation_, done, error));
        // The error must carry both the command that failed and what it printed on its error
        // output, which is the only place the cause is given.
        EXPECT_TRUE(error.contains(installation_.systemctl + " daemon-reload failed: " + said))
            << error.toStdString();
        EXPECT_TRUE(error.endsWith("removed again: the service is not installed"))
            << error.toStdString();
        EXPECT_TRUE(NothingInstalled()) << said.toStdString();
    }

    // A manager that reads it: the step says what it wrote and where.
    installation_.systemctl = FakeSystemctl("", 0);
    // The failed rounds above have already added their calls to the log; without this the exact
    // comparison below would count them too.
    QFile::remove(work_.filePath("calls"));
    ASSERT_TRUE(ServiceInstaller::Install(installation_, done, error)) << error.toStdString();
    // Exactly one call: the install has the units read but starts nothing, and its closing message
    // gives the start command instead.
    EXPECT_EQ(Calls(), "daemon-reload\n");
    EXPECT_TRUE(done.startsWith("Wrote the unit " + UnitPath() + " (runs " SERVICE_PROGRAM " as "))
        << done.toStdString();
    EXPECT_TRUE(done.contains(ServiceInstaller::WantsLink(installation_.unitFolder)));
    EXPECT_TRUE(done.contains(Registry::RootFile(Registry::Root::Machine)));
    EXPECT_TRUE(done.endsWith(
        "systemd has read them: systemctl start Service_Tessaline.socket Service_Tessaline"));

    // The uninstall tells the manager as well, and a manager it cannot reach is no success.
    installation_.systemctl =
        FakeSystemctl("Failed to connect to bus: No such file or directory", 1);
    // Unlike a failed install, a failed uninstall is not rolled back: the files stay removed, the
    // error begins with what went, and only the result tells that the manager was not informed.
    EXPECT_FALSE(ServiceInstaller::Uninstall(installation_, done, error));
    EXPECT_TRUE(error.startsWith("Removed the boot link")) << error.toStdString();
    EXPECT_TRUE(error.contains("but " + installation_.systemctl + " daemon-reload failed"))
        << error.toStdString();
    EXPECT_TRUE(NothingInstalled());

    // Nothing left to remove: the manager is not asked, and one it cannot reach (a machine
    // without systemd) is no failure.
    QFile::remove(work_.filePath("calls"));
    error.clear();
    // The failing systemctl is still set, so asking it would turn this into a failure as well as
    // leave a line in the log.
    EXPECT_TRUE(ServiceInstaller::Uninstall(installation_, done, error)) << error.toStdString();
    EXPECT_TRUE(done.startsWith("Nothing to remove")) << done.toStdString();
    EXPECT_EQ(Calls(), "");
}

// The leading "-" tells systemd to ignore a path that does not exist, where a plain entry would
// keep the service from starting. The lock folder named here is never made, so the text must not
// depend on finding it.
TEST_F(ServiceInstallerTest, ALockFolderOutsideTheDataFolderIsAnOptionalWritablePath) {
    installation_.lockFolder = work_.filePath("elsewhere-lock");
    const QString text = ServiceInstaller::UnitText(installation_, "svc", "grp");
    EXPECT_TRUE(text.contains(QString("\nReadWritePaths=\"%1\"\n").arg(installation_.dataFolder)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString("\nReadWritePaths=-\"%1\"\n").arg(installation_.lockFolder)))
        << text.toStdString();
    // The count shows that the two lines matched above are the only writable paths named.
    EXPECT_EQ(text.count("ReadWritePaths="), 2);
}

// The socket unit holds both ports from boot on, each whole: the any address as one dual-stack
// socket, the loopback address with its IPv6 twin; the service requires it, comes after it, and
// has its runtime folder under /run, kept across its restarts for the gateway. Both units are
// enabled, and both go with the uninstall.
TEST_F(ServiceInstallerTest, TheSocketUnitHoldsBothPortsAndGoesWithTheService) {
    // Only the event port is set; the 10023 expected for the command port is the installation's
    // own default.
    installation_.eventPort = 10031;
    struct Case {
        QHostAddress event;
        QHostAddress command;
        const char* lines;
    };
    const Case cases[] = {
        {QHostAddress(QHostAddress::AnyIPv4), QHostAddress(QHostAddress::LocalHost),
         "ListenStream=[::]:10031\nListenStream=127.0.0.1:10023\nListenStream=[::1]:10023\n"},
        {QHostAddress(QHostAddress::AnyIPv6), QHostAddress(QHostAddress::LocalHost),
         "ListenStream=[::]:10031\nListenStream=127.0.0.1:10023\nListenStream=[::1]:10023\n"},
        {QHostAddress(QHostAddress::Any), QHostAddress(QHostAddress::LocalHostIPv6),
         "ListenStream=[::]:10031\nListenStream=[::1]:10023\nListenStream=127.0.0.1:10023\n"},
        {QHostAddress("192.0.2.7"), QHostAddress(QHostAddress::LocalHost),
         "ListenStream=192.0.2.7:10031\nListenStream=127.0.0.1:10023\nListenStream=[::1]:10023\n"},
    };
    for (const Case& c : cases) {
        installation_.eventAddress = c.event;
        installation_.commandAddress = c.command;
        const QString socket = ServiceInstaller::SocketUnitText(installation_);
        // Matched as one unbroken block from the section header to `BindIPv6Only`, so an
        // additional or reordered listening line fails the case.
        EXPECT_TRUE(socket.contains(QString("\n[Socket]\n") + c.lines + "BindIPv6Only=both\n"))
            << socket.toStdString();
    }
    // The loop leaves the last case's addresses behind; the install message checked further down
    // expects these.
    installation_.eventAddress = QHostAddress(QHostAddress::AnyIPv4);
    installation_.commandAddress = QHostAddress(QHostAddress::LocalHost);
    const QString socket = ServiceInstaller::SocketUnitText(installation_);
    for (const char* line : {"Accept=no", "Service=Service_Tessaline.service", "Backlog=4096",
                             "WantedBy=sockets.target"})
        EXPECT_TRUE(socket.contains(QString("\n%1\n").arg(line))) << line;

    const QString unit = ServiceInstaller::UnitText(installation_, "svc", "grp");
    // Each section is cut out because systemd ignores a directive in the wrong one. The cut starts
    // after the header's newline and ends before the one preceding the next header, so a line
    // sought with a leading newline cannot be the section's first.
    const QString unitSection = unit.section("[Unit]\n", 1).section("\n[", 0, 0);
    const QString service = unit.section("[Service]\n", 1).section("\n[", 0, 0);
    for (const char* line : {"Requires=Service_Tessaline.socket", "After=Service_Tessaline.socket"})
        EXPECT_TRUE(unitSection.contains(QString("\n%1").arg(line))) << unit.toStdString();
    for (const char* line : {"RuntimeDirectory=tessaline", "RuntimeDirectoryMode=0700",
                             "RuntimeDirectoryPreserve=yes"})
        EXPECT_TRUE(service.contains(QString("\n%1\n").arg(line))) << unit.toStdString();

    // Skipped only here: the texts checked above need no install, so they are tested wherever the
    // build lies.
    if (!ServiceInstaller::VisibilityProblem(installation_).isEmpty())
        GTEST_SKIP() << "the build lies in a folder the unit cannot see";
    installation_.managerReadsUnitFolder = true;
    installation_.systemctl = FakeSystemctl("", 0);
    QString done;
    QString error;
    ASSERT_TRUE(ServiceInstaller::Install(installation_, done, error)) << error.toStdString();
    const QString socketPath = work_.filePath("units/Service_Tessaline.socket");
    QFile written(socketPath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Comparing the file with the generated text extends the checks made on that text to what is
    // really written.
    EXPECT_EQ(QString::fromUtf8(written.readAll()),
              ServiceInstaller::SocketUnitText(installation_));
    const QFileInfo link(ServiceInstaller::SocketWantsLink(installation_.unitFolder));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), socketPath);
    EXPECT_TRUE(
        done.contains("the socket unit " + socketPath +
                      " (ports [::]:10031 and 127.0.0.1:10023 [::1]:10023, held by systemd)"))
        << done.toStdString();

    ASSERT_TRUE(ServiceInstaller::Uninstall(installation_, done, error)) << error.toStdString();
    EXPECT_TRUE(done.contains("socket unit " + socketPath)) << done.toStdString();
    EXPECT_FALSE(QFileInfo::exists(socketPath));
    EXPECT_FALSE(
        QFileInfo(ServiceInstaller::SocketWantsLink(installation_.unitFolder)).isSymLink());
    EXPECT_TRUE(NothingInstalled());
}

// Machine settings that name a server (the installed suite's local one): the unit names no lock
// folder and none need exist; FIREBIRD_LOCK given to --install still names one. Embedded
// settings keep naming the data folder's.
TEST_F(ServiceInstallerTest, OnAServerTheUnitNamesNoLockFolder) {
    const QByteArray given = qgetenv("FIREBIRD_LOCK");
    const QString key = QStringLiteral("Software\\KORVAL\\TESSALINE\\Database");
    // Builds the installation anew at each call, so each result reflects the setting and the
    // variable as they stand at that moment. The calls must therefore stay between the changes
    // they observe.
    const auto lockLines = [] {
        return ServiceInstaller::ForThisProgram().environment.filter("FIREBIRD_LOCK=");
    };
    // Removed first, since a folder named by the variable counts even when a server is set and
    // would hide what the setting alone does.
    qunsetenv("FIREBIRD_LOCK");
    ASSERT_TRUE(
        Registry::WriteValue(Registry::Root::Machine, key, "DatabaseLocal", "127.0.0.1/3050:"));
    const ServiceInstaller::Installation onServer = ServiceInstaller::ForThisProgram();
    const QStringList served = lockLines();
    ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, key, "DatabaseLocal", ""));
    const QStringList embedded = lockLines();
    // Puts the saved value back, which also serves as the last case: the variable must come
    // through unchanged, whatever folder it names.
    qputenv("FIREBIRD_LOCK", given);
    const QStringList named = lockLines();

    EXPECT_TRUE(onServer.lockFolder.isEmpty()) << onServer.lockFolder.toStdString();
    EXPECT_TRUE(served.isEmpty()) << served.join(' ').toStdString();
    EXPECT_EQ(embedded.size(), 1);
    EXPECT_EQ(named, QStringList{"FIREBIRD_LOCK=" + QString::fromLocal8Bit(given)});
    installation_.lockFolder.clear();
    // The fixture's lock folder is deleted as well as its name cleared, so that the check cannot
    // pass merely because the folder happens to be there.
    ASSERT_TRUE(QDir(installation_.dataFolder + "/firebird-lock").removeRecursively());
    EXPECT_TRUE(ServiceInstaller::VisibilityProblem(installation_).isEmpty());
}

} // namespace
} // namespace tess
