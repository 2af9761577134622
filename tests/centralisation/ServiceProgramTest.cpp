// The ServiceTessaline program as systemd runs it: in the foreground, stopped by SIGTERM; and
// its install step into a temporary unit folder.
#include "centralisation/ControllerEventServer.h"
#include "centralisation/ServiceInstaller.h"
#include "common/RegistryHelpers.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/IniFile.h"
#include "common/platform/Registry.h"
#include "common/units/SystemdUnits.h"
#include "tests/centralisation/ServiceFixture.h"
#include "tests/support/FirebirdServerProcess.h"
#include "tests/support/ForeignAccount.h"
#include "tests/support/HandedStart.h"
#include "tests/support/HoldingRelay.h"
#include "tests/support/ProgramPort.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <iostream>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tess {
namespace {

using test::WaitFor;

// A loopback port free right now, out of the way of the tests' client sockets.
quint16 FreePort() {
    return test::ProgramPort();
}

// The fixture's databases and settings; the program finds Tessaline.ini in its own data folder.
class ServiceProgramTest : public test::ServiceFixture {
protected:
    void SetUp() override {
        test::ServiceFixture::SetUp();
        ASSERT_TRUE(public_.isValid());
        environment_ = QProcessEnvironment::systemEnvironment();
        // The program's data folder is $PUBLIC/Documents/Korval/Tessaline/.
        environment_.insert("PUBLIC", public_.path());
        dataFolder_ = public_.path() + "/Documents/Korval/Tessaline/";
        ASSERT_TRUE(QDir().mkpath(dataFolder_));
        ASSERT_TRUE(QFile::copy(DataFolder() + "Tessaline.ini", dataFolder_ + "Tessaline.ini"));
    }

    QStringList ProgramLog() const { return LogTextsOf(dataFolder_); }

    int Run(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment_);
        process.start(SERVICE_PROGRAM, arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        output_ = QString::fromLocal8Bit(process.readAllStandardOutput());
        errors_ = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir public_;
    QTemporaryDir languageFolder_;
    QString dataFolder_;
    QProcessEnvironment environment_;
    QString output_;
    QString errors_;
};

TEST_F(ServiceProgramTest, RunsItsFirstSequenceAfterTenSecondsAndEndsOnSigtermWithCodeZero) {
    AddConnexion("O");
    QProcess service;
    service.setProcessEnvironment(environment_);
    service.setProcessChannelMode(QProcess::ForwardedChannels);
    service.start(SERVICE_PROGRAM,
                  {"--command-address", "127.0.0.1", "--command-port", QString::number(FreePort()),
                   "--event-port", QString::number(FreePort()), "--language-file",
                   languageFolder_.filePath("Tessaline.ini")});
    ASSERT_TRUE(service.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return ProgramLog().contains("Service Tessaline lancé"); }, 10000));
    QElapsedTimer sinceStart;
    sinceStart.start();

    // Ten seconds later the first sequence opens the databases and the controller server.
    ASSERT_TRUE(
        WaitFor([&] { return ProgramLog().contains("Serveur centralisation lancé"); }, 20000));
    EXPECT_GE(sinceStart.elapsed(), 9000);
    EXPECT_EQ(service.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(service.processId()), SIGTERM);
    ASSERT_TRUE(service.waitForFinished(10000));
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0);
    // The databases were attached when the signal came: the stop path still ran whole.
    EXPECT_EQ(ProgramLog(),
              (QStringList{"Service Tessaline lancé", "Serveur centralisation lancé",
                           "Service Tessaline arrêté", "Serveur centralisation arrêté"}));
}

TEST_F(ServiceProgramTest, InstallWritesTheEnabledUnitAndTheKeyAndUninstallRemovesBoth) {
    QTemporaryDir units;
    ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, SystemdUnits::SettingsKey,
                                     "UnitFolder", units.path()));
    Registry::DeleteKey(Registry::Root::Machine, ServiceRegistryKey);
    ASSERT_FALSE(RegistryKeyExists(ServiceRegistryKey));

    // Without FIREBIRD_LOCK, on the local server the installer's step set up, the unit names no
    // lock folder. The data folder lies outside the folders the unit's private /tmp hides.
    environment_.remove("FIREBIRD_LOCK");
    QTemporaryDir visible(QStringLiteral(TESSALINE_TEST_WORK_DIR "/public-XXXXXX"));
    ASSERT_TRUE(visible.isValid());
    environment_.insert("PUBLIC", visible.path());
    dataFolder_ = visible.path() + "/Documents/Korval/Tessaline/";
    ASSERT_TRUE(QDir().mkpath(dataFolder_));
    const QByteArray data = QFile::encodeName(dataFolder_);
    const QString databaseKey = QStringLiteral("Software\\KORVAL\\TESSALINE\\Database");
    ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, databaseKey, "DatabaseLocal", ""));
    if (::geteuid() == 0) {
        // A data folder of root's: the service would run as root, so nothing is installed.
        ASSERT_NE(Run({"--install"}), 0);
        EXPECT_TRUE(QDir(units.path()).isEmpty());
        EXPECT_FALSE(RegistryKeyExists(ServiceRegistryKey));
        // Given to an account of its own, as the installer's step does.
        ASSERT_EQ(::chown(data.constData(), 65534, 65534), 0);
    }
    struct stat owner {};
    ASSERT_EQ(::stat(data.constData(), &owner), 0);
    const passwd* account = ::getpwuid(owner.st_uid);
    ASSERT_NE(account, nullptr);
    const group* primary = ::getgrgid(account->pw_gid);
    ASSERT_NE(primary, nullptr);
    // A build in /tmp (as a CI clone may lie) is refused: what the unit would not see.
    const QString program = QFileInfo(QStringLiteral(SERVICE_PROGRAM)).canonicalFilePath();
    for (const QString& hidden : SystemdUnits::PrivateTmpFolders)
        if (program.startsWith(hidden + '/')) {
            EXPECT_NE(Run({"--install"}), 0);
            EXPECT_TRUE(QDir(units.path()).isEmpty());
            GTEST_SKIP() << "the build lies in " << hidden.toStdString();
        }
    // Machine settings that name no server: the service, under its own account, would attach
    // through the embedded engine. Refused, nothing written.
    ASSERT_NE(Run({"--install"}), 0);
    EXPECT_TRUE(errors_.contains(ServiceInstaller::EmbeddedRefusalText())) << errors_.toStdString();
    EXPECT_TRUE(QDir(units.path()).isEmpty());
    EXPECT_FALSE(RegistryKeyExists(ServiceRegistryKey));
    ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, databaseKey, "DatabaseLocal",
                                     "127.0.0.1/3050:"));
    ASSERT_EQ(Run({"--install"}), 0);
    const QString unitPath = units.filePath("Service_Tessaline.service");
    // It says what it wrote, and where.
    EXPECT_TRUE(output_.contains("Wrote the unit " + unitPath)) << output_.toStdString();
    QFile unit(unitPath);
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(unit.readAll());
    EXPECT_TRUE(text.contains("Type=simple\n"));
    EXPECT_TRUE(text.contains(QString("ExecStart=\"%1\"\n").arg(SERVICE_PROGRAM)));
    // Started again after a crash or a failed exit, a few seconds later, in its own section.
    const QString service = text.section("[Service]\n", 1).section("\n[", 0, 0);
    EXPECT_TRUE(service.contains("Restart=on-failure\n")) << text.toStdString();
    const QRegularExpressionMatch delay =
        QRegularExpression("^RestartSec=(\\d+)$", QRegularExpression::MultilineOption)
            .match(service);
    ASSERT_TRUE(delay.hasMatch()) << text.toStdString();
    EXPECT_GE(delay.captured(1).toInt(), 1);
    EXPECT_LE(delay.captured(1).toInt(), 10);
    // Its own account and group, never root, with the hardening that fits: no new privileges,
    // the system read-only but the data folder (which holds the lock folder), its own /tmp.
    EXPECT_TRUE(service.contains(QString("\nUser=%1\n").arg(account->pw_name)))
        << text.toStdString();
    EXPECT_TRUE(service.contains(QString("\nGroup=%1\n").arg(primary->gr_name)))
        << text.toStdString();
    EXPECT_FALSE(text.contains("User=root"));
    EXPECT_FALSE(text.contains("Group=root"));
    for (const QString& line : {QString("NoNewPrivileges=yes"), QString("ProtectSystem=strict"),
                                QString("ReadWritePaths=\"%1\"").arg(QDir::cleanPath(dataFolder_)),
                                QString("PrivateTmp=yes")})
        EXPECT_TRUE(service.contains("\n" + line + "\n")) << line.toStdString() << "\n"
                                                          << text.toStdString();
    EXPECT_EQ(text.count("ReadWritePaths="), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QString("Environment=\"PUBLIC=%1\"\n").arg(visible.path())));
    EXPECT_FALSE(text.contains("FIREBIRD_LOCK=")) << text.toStdString();
    EXPECT_TRUE(text.contains("WantedBy=multi-user.target\n"));
    // Ordered after the suite's Firebird instance and pulling its socket in, ordered after the
    // packaged server without pulling it in (the machine's own server is left as it is), within
    // the unit's section.
    const QString unitSection = text.section("[Unit]\n", 1).section("\n[", 0, 0);
    const auto unitsIn = [&](const char* key) {
        const QRegularExpressionMatch line =
            QRegularExpression(QString("^%1=(.*)$").arg(key), QRegularExpression::MultilineOption)
                .match(unitSection);
        EXPECT_TRUE(line.hasMatch()) << key << "\n" << text.toStdString();
        return line.captured(1).split(' ');
    };
    EXPECT_TRUE(unitsIn("After").contains("tessaline-firebird.socket")) << text.toStdString();
    EXPECT_TRUE(unitsIn("After").contains("firebird3.0.service")) << text.toStdString();
    EXPECT_EQ(unitsIn("Wants"), QStringList{"tessaline-firebird.socket"}) << text.toStdString();
    const QFileInfo link(ServiceInstaller::WantsLink(units.path()));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), unitPath);
    EXPECT_TRUE(RegistryKeyExists(ServiceRegistryKey));

    ASSERT_EQ(Run({"--uninstall"}), 0);
    EXPECT_FALSE(QFile::exists(unitPath));
    EXPECT_FALSE(QFileInfo(ServiceInstaller::WantsLink(units.path())).isSymLink());
    EXPECT_FALSE(RegistryKeyExists(ServiceRegistryKey));
    // Uninstalling what is gone is no failure.
    EXPECT_EQ(Run({"--uninstall"}), 0);
    EXPECT_TRUE(Registry::WriteValue(Registry::Root::Machine, databaseKey, "DatabaseLocal", ""));
}

// A Firebird configuration root of the test's own: the programs' own but for
// `ConnectionTimeout`, left out as an installer's configuration may leave it.
bool RootWithoutConnectionTimeout(const QString& root) {
    const QString programs = FirebirdEnvironment::Root();
    QFile conf(programs + "/firebird.conf");
    QFile written(root + "/firebird.conf");
    if (!conf.open(QIODevice::ReadOnly) || !written.open(QIODevice::WriteOnly) ||
        !QDir().mkpath(root + "/intl"))
        return false;
    for (const QByteArray& line : conf.readAll().split('\n'))
        if (!line.trimmed().startsWith("ConnectionTimeout"))
            written.write(line + '\n');
    for (const char* item : {"firebird.msg", "plugins", "plugins.conf", "lib", "UDF"}) {
        const QFileInfo link(programs + '/' + item);
        if (link.exists() && !QFile::link(link.symLinkTarget(), root + '/' + item))
            return false;
    }
    // The engine loads the character sets only from a real copy inside the root.
    for (const QString& file : QDir(programs + "/intl").entryList(QDir::Files))
        if (!QFile::copy(programs + "/intl/" + file, root + "/intl/" + file))
            return false;
    return true;
}

// The program with its databases on a server that answers each connection's handshake and then
// holds the attachment's request, under a Firebird configuration without `ConnectionTimeout`:
// the start tells that the configuration sets no bound, and SIGTERM while the first opening
// waits still ends the process within 10 s. The server took the connection, so the attachment
// held is waited for as through an engine slow to start (up to the client's time-out, here its
// default): the stop leaves the database thread behind at its own bound, and says so.
TEST_F(ServiceProgramTest, SigtermWhileAnAttachmentIsHeldAfterItsHandshakeEndsWithinTenSeconds) {
    AddConnexion("O");
    test::FirebirdServerProcess server(QString::fromLatin1(test::TempSiteDatabase::Password));
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    site_.Connection().close();
    const QString folder = server.DataFolder();
    ASSERT_TRUE(QFile::copy(site_.Location() + site_.FileName(), folder + site_.FileName()));
    ASSERT_TRUE(QFile::copy(site_.Location() + "Tessaline.fdb", folder + "Tessaline.fdb"));
    IniFile ini(dataFolder_ + "Tessaline.ini");
    ASSERT_TRUE(ini.Load());
    ini.WriteString("Centralisation", "DatabasePath", folder.chopped(1));
    ASSERT_TRUE(ini.Save());
    test::HoldingRelay relay(server.Port());
    ASSERT_TRUE(relay.Start());
    relay.PassHandshakeThenHold();
    ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey, "DatabaseLocal",
                                     relay.Prefix()));
    QTemporaryDir root;
    ASSERT_TRUE(RootWithoutConnectionTimeout(root.path()));
    environment_.insert("FIREBIRD", root.path());

    QProcess service;
    service.setProcessEnvironment(environment_);
    service.setProcessChannelMode(QProcess::ForwardedChannels);
    service.start(SERVICE_PROGRAM,
                  {"--command-address", "127.0.0.1", "--command-port", QString::number(FreePort()),
                   "--event-port", QString::number(FreePort()), "--language-file",
                   languageFolder_.filePath("Tessaline.ini")});
    ASSERT_TRUE(service.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return ProgramLog().size() >= 2; }, 10000));
    EXPECT_TRUE(ProgramLog().value(1).startsWith("Configuration Firebird sans ConnectionTimeout (" +
                                                 root.path() + "/firebird.conf)"))
        << ProgramLog().join('\n').toStdString();
    // The first start sequence, ten seconds after the start: its attachment is held.
    ASSERT_TRUE(WaitFor([&] { return relay.Held() > 0; }, 30000))
        << ProgramLog().join('\n').toStdString();
    QTest::qWait(1000);

    QElapsedTimer stopping;
    stopping.start();
    ::kill(static_cast<pid_t>(service.processId()), SIGTERM);
    ASSERT_TRUE(service.waitForFinished(15000));
    EXPECT_LT(stopping.elapsed(), 10000);
    std::cout << "[ figures  ] SIGTERM while held after the handshake: " << stopping.elapsed()
              << " ms\n";
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0);
    const QStringList lines = ProgramLog();
    EXPECT_TRUE(lines.contains("Service Tessaline arrêté")) << lines.join('\n').toStdString();
    EXPECT_FALSE(lines.filter("Arrêt sans attendre la base de données").isEmpty())
        << lines.join('\n').toStdString();
    relay.PassAll();
    server.Stop();
}

// Under its socket unit: the sockets handed are taken, both ports answered though this process
// (standing for systemd) holds them still, which a socket of the program's own could not bind.
TEST_F(ServiceProgramTest, TakesTheSocketsItsSocketUnitHandsIt) {
    const quint16 eventPort = FreePort();
    const quint16 commandPort = FreePort();
    AddConnexion("O", "OOOOOOOOOO", QString::number(eventPort));
    // The test's controller polls from loopback.
    ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, ControllerEventServer::SettingsKey,
                                     ControllerEventServer::CheckControllerPeersValue, "0"));
    const int event = test::ListeningSocket("0.0.0.0", eventPort);
    const int command = test::ListeningSocket("127.0.0.1", commandPort);
    ASSERT_GE(event, 0);
    ASSERT_GE(command, 0);
    const pid_t service =
        test::StartHanded(SERVICE_PROGRAM, environment_,
                          {"--command-address", "127.0.0.1", "--command-port",
                           QString::number(commandPort), "--event-port", QString::number(eventPort),
                           "--language-file", languageFolder_.filePath("Tessaline.ini")},
                          {event, command});
    ASSERT_GT(service, 0);
    test::CommandClient client(commandPort);
    EXPECT_EQ(client.Ask("C", 11).size(), 11);
    EXPECT_TRUE(
        WaitFor([&] { return ProgramLog().contains("Serveur centralisation lancé"); }, 20000))
        << ProgramLog().join('\n').toStdString();
    EXPECT_EQ(test::PollController(eventPort), "ACK POLL");
    // The sides the sockets handed leave (an IPv4-only unit's) the program holds itself.
    if (test::ForeignAccount::CanSwitch()) {
        const std::pair<const char*, quint16> sides[] = {{"::", eventPort}, {"::1", commandPort}};
        for (const auto& [address, port] : sides) {
            test::PortSquatter squatter(address, port, 2, 60000);
            ASSERT_TRUE(squatter.WaitStarted());
            QTest::qWait(100);
            EXPECT_FALSE(squatter.Bound()) << address << " " << port;
            squatter.Stop();
        }
    }

    // Its end, as the stop's; its log tells how it ended.
    EXPECT_TRUE(test::StopHanded(service));
    EXPECT_TRUE(ProgramLog().contains("Service Tessaline arrêté"))
        << ProgramLog().join('\n').toStdString();
    ::close(event);
    ::close(command);
    Registry::DeleteKey(Registry::Root::Machine, ControllerEventServer::SettingsKey);
}

// Run on its own while another account holds the command port: it stops at once, non-zero,
// naming the holder.
TEST_F(ServiceProgramTest, StopsNamingTheAccountThatHoldsItsCommandPort) {
    if (!test::ForeignAccount::CanSwitch())
        GTEST_SKIP() << "playing another account needs root";
    const quint16 commandPort = FreePort();
    test::PortSquatter squatter("127.0.0.1", commandPort, 2, 60000);
    ASSERT_TRUE(squatter.WaitBound(5000));
    QProcess service;
    service.setProcessEnvironment(environment_);
    service.start(SERVICE_PROGRAM,
                  {"--command-address", "127.0.0.1", "--command-port", QString::number(commandPort),
                   "--event-port", QString::number(FreePort()), "--language-file",
                   languageFolder_.filePath("Tessaline.ini")});
    ASSERT_TRUE(service.waitForFinished(10000));
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(service.readAllStandardError());
    EXPECT_TRUE(
        said.contains(QString("ServiceTessaline: command port 127.0.0.1:%1: ").arg(commandPort)))
        << said.toStdString();
    EXPECT_TRUE(said.contains("held by nobody (65534)")) << said.toStdString();
    EXPECT_EQ(ProgramLog().filter("tenu par nobody (65534)").size(), 1)
        << ProgramLog().join('\n').toStdString();
    squatter.Stop();
}

} // namespace
} // namespace tess
