// The gateway's install step: the text of its unit and socket unit (the supervision port held
// whole by systemd, the gateway under the service's account, confined as the service is), the
// files written and removed, and what it refuses before writing anything.
#include "gateway/server/GatewayInstaller.h"
#include "common/units/SystemdUnits.h"
#include "tests/support/FullFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace tess {
namespace {

class GatewayInstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work_.isValid());
        const QString data = work_.filePath("data");
        ASSERT_TRUE(QDir().mkpath(data));
        // The data folder is the service's account's, as the installer's step leaves it.
        if (::geteuid() == 0)
            ASSERT_EQ(::chown(QFile::encodeName(data).constData(), 65534, 65534), 0);
        installation_.unitFolder = work_.filePath("units");
        installation_.programPath = QStringLiteral(QUORVANE_PROGRAM);
        installation_.dataFolder = data;
        installation_.environment = {"PUBLIC=/srv/public"};
        installation_.supervPort = 10040;
    }

    QString SocketPath() const { return work_.filePath("units/Quorvane_Tessaline.socket"); }
    QString UnitPath() const { return work_.filePath("units/Quorvane_Tessaline.service"); }
    bool NothingInstalled() const {
        return !QFileInfo::exists(SocketPath()) && !QFileInfo::exists(UnitPath()) &&
               !QFileInfo(GatewayInstaller::WantsLink(installation_.unitFolder)).isSymLink() &&
               !QFileInfo(GatewayInstaller::SocketWantsLink(installation_.unitFolder)).isSymLink();
    }
    // What keeps this build from being installed at all: its program or the test's data folder
    // in a folder the unit's private /tmp hides (a build under /tmp), which the step rightly
    // refuses before it reaches the managers. Empty when nothing does.
    QString HiddenFromTheUnit() const {
        for (const QString& path : {installation_.programPath, installation_.dataFolder})
            if (const QString hiding = SystemdUnits::HidingFolder(path); !hiding.isEmpty())
                return path + " lies in " + hiding + ", hidden from the unit: not installable here";
        return {};
    }

    QTemporaryDir work_{QStringLiteral(TESSALINE_TEST_WORK_DIR "/installer-XXXXXX")};
    GatewayInstaller::Installation installation_;
};

TEST_F(GatewayInstallerTest, TheUnitsHoldTheSupervisionPortWholeAndRunTheGatewayConfined) {
    const QString socket = GatewayInstaller::SocketUnitText(installation_);
    const QString unit = GatewayInstaller::UnitText(installation_, "svc", "grp");
    struct Line {
        const QString* text;
        const char* section;
        QString line;
    };
    const Line lines[] = {
        {&socket, "Socket", "ListenStream=[::]:10040"},
        {&socket, "Socket", "BindIPv6Only=both"},
        {&socket, "Socket", "Accept=no"},
        {&socket, "Socket", "Service=Quorvane_Tessaline.service"},
        {&socket, "Install", "WantedBy=sockets.target"},
        {&unit, "Unit", "Requires=Quorvane_Tessaline.socket"},
        {&unit, "Unit", "After=Quorvane_Tessaline.socket"},
        {&unit, "Service", QString("ExecStart=\"%1\"").arg(QUORVANE_PROGRAM)},
        {&unit, "Service", "User=svc"},
        {&unit, "Service", "Group=grp"},
        {&unit, "Service", "NoNewPrivileges=yes"},
        {&unit, "Service", "ProtectSystem=strict"},
        {&unit, "Service", QString("ReadWritePaths=\"%1\"").arg(installation_.dataFolder)},
        {&unit, "Service", "PrivateTmp=yes"},
        {&unit, "Service", "RuntimeDirectory=tessaline"},
        {&unit, "Service", "RuntimeDirectoryPreserve=yes"},
        {&unit, "Service", "Restart=on-failure"},
        {&unit, "Service", "Environment=\"PUBLIC=/srv/public\""},
        {&unit, "Install", "WantedBy=multi-user.target"},
    };
    for (const Line& line : lines) {
        const QString section =
            line.text->section(QString("[%1]\n").arg(line.section), 1).section("\n[", 0, 0);
        EXPECT_TRUE(("\n" + section + "\n").contains("\n" + line.line + "\n"))
            << line.section << ": " << line.line.toStdString() << "\n"
            << line.text->toStdString();
    }
    EXPECT_EQ(socket.count("ListenStream="), 1) << "one dual-stack socket";
    EXPECT_FALSE(unit.contains("DISPLAY")) << "the gateway runs without a desktop";
}

TEST_F(GatewayInstallerTest, WritesBothUnitsWithTheirLinksAndRemovesThem) {
    QString done;
    QString error;
    if (const QString hidden = HiddenFromTheUnit(); !hidden.isEmpty()) {
        EXPECT_FALSE(GatewayInstaller::Install(installation_, done, error));
        EXPECT_TRUE(error.contains("(PrivateTmp=yes) hide from the gateway; nothing written"))
            << error.toStdString();
        EXPECT_TRUE(NothingInstalled());
        GTEST_SKIP() << hidden.toStdString();
    }
    ASSERT_TRUE(GatewayInstaller::Install(installation_, done, error)) << error.toStdString();
    QFile socket(SocketPath());
    ASSERT_TRUE(socket.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(socket.readAll()), GatewayInstaller::SocketUnitText(installation_));
    EXPECT_EQ(
        QFileInfo(GatewayInstaller::SocketWantsLink(installation_.unitFolder)).symLinkTarget(),
        SocketPath());
    EXPECT_EQ(QFileInfo(GatewayInstaller::WantsLink(installation_.unitFolder)).symLinkTarget(),
              UnitPath());
    const QString user = ::geteuid() == 0 ? "nobody" : "";
    EXPECT_TRUE(done.contains("(supervision port [::]:10040, held by systemd)"))
        << done.toStdString();
    if (!user.isEmpty())
        EXPECT_TRUE(done.contains(" as nobody, group nogroup")) << done.toStdString();

    ASSERT_TRUE(GatewayInstaller::Uninstall(installation_, done, error)) << error.toStdString();
    EXPECT_TRUE(NothingInstalled());
    EXPECT_TRUE(done.startsWith("Removed the boot link")) << done.toStdString();
    ASSERT_TRUE(GatewayInstaller::Uninstall(installation_, done, error));
    EXPECT_TRUE(done.startsWith("Nothing to remove")) << done.toStdString();
}

// What it refuses: no supervision port (the gateway would stop at once), a data folder of
// root's (the gateway never runs as root under its unit), machine settings that name no server
// (the embedded engine under the gateway's account), a manager that cannot be reached.
TEST_F(GatewayInstallerTest, RefusesWhatCannotRunAndWritesNothing) {
    struct Case {
        const char* name;
        std::function<void(GatewayInstaller::Installation&)> change;
        const char* said;
    };
    const QString rootFolder = work_.filePath("root-data");
    ASSERT_TRUE(QDir().mkpath(rootFolder));
    const Case cases[] = {
        {"no port",
         [](GatewayInstaller::Installation& i) { i.supervPortRefusal = "SupervPort absent"; },
         "no supervision port ([Frontal] SupervPort of Tessaline.ini: SupervPort absent)"},
        {"root's folder", [&](GatewayInstaller::Installation& i) { i.dataFolder = rootFolder; },
         "belongs to root"},
        {"embedded databases",
         [](GatewayInstaller::Installation& i) { i.embeddedDatabases = true; },
         "the machine settings name no Firebird server (DatabaseLocal): the gateway would attach"},
        {"no systemctl",
         [](GatewayInstaller::Installation& i) {
             i.managerReadsUnitFolder = true;
             i.systemctl.clear();
         },
         "systemctl not found"},
    };
    // The cases the step judges after the folders the unit would hide: only where it sees them.
    const QString hidden = HiddenFromTheUnit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (QString(c.name) == "root's folder" && ::geteuid() != 0)
            continue;
        if (QString(c.name) == "no systemctl" && !hidden.isEmpty())
            continue;
        GatewayInstaller::Installation installation = installation_;
        c.change(installation);
        QString done;
        QString error;
        EXPECT_FALSE(GatewayInstaller::Install(installation, done, error));
        EXPECT_TRUE(error.contains(c.said)) << error.toStdString();
        EXPECT_TRUE(NothingInstalled());
    }
    if (!hidden.isEmpty())
        GTEST_SKIP() << "case no systemctl: " << hidden.toStdString();
}

// A unit written on a full disk is refused with its reason, and the unit written before stays
// whole under its name, no temporary file left beside it.
TEST(SystemdUnitsWriteTest, AUnitOnAFullDiskIsRefusedAndTheEarlierOneStays) {
    test::FullFolder full;
    if (!full.Mounted())
        GTEST_SKIP() << full.Problem().toStdString();
    ASSERT_TRUE(full.Put("a.service", "[Unit]\nDescription=earlier\n"));
    ASSERT_TRUE(full.Fill());
    const QStringList names = full.Names();
    QString error;
    EXPECT_FALSE(SystemdUnits::Write(
        {{"unit", full.FilePath("a.service"), "[Unit]\nDescription=new\n", QString()}}, error));
    EXPECT_TRUE(error.startsWith(full.FilePath("a.service") + ": ")) << error.toStdString();
    EXPECT_GT(error.size(), full.FilePath("a.service").size() + 2) << "the reason is told";
    EXPECT_EQ(full.Read("a.service"), "[Unit]\nDescription=earlier\n");
    EXPECT_EQ(full.Names(), names);
}

} // namespace
} // namespace tess
