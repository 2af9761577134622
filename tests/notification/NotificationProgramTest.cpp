// The run of the notification program: one instance a user, and its end on a termination signal
// (how the workstation ends it, waiting 3 s) with its tray icon removed. In process with a
// recording tray, and the real program.
#include "notification/NotificationProgram.h"
#include "common/CentralisationIni.h"
#include "common/DatabaseMachineSettings.h"
#include "common/ProcessHelpers.h"
#include "common/TessalineBlackStyle.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/DataFolder.h"
#include "common/platform/IniFile.h"
#include "common/platform/ProcessRunner.h"
#include "common/platform/TitledWindowRegistry.h"
#include "tests/notification/RecordingTray.h"
#include "tests/simulators/CommandPortStandIn.h"
#include "tests/sitedb/TempSiteDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tess::test {
namespace {

class NotificationProgramTest : public ::testing::Test {
protected:
    TFormAccueil::Options Options() {
        TFormAccueil::Options options;
        options.dataFolder = data_.path(); // no Tessaline.ini: a start-up error, no polling
        options.port = standIn_.Port();
        return options;
    }
    static QList<qint64> Owners() {
        return TitledWindowRegistry::Owners(CentralisationServerWindowTitle);
    }

    QTemporaryDir data_;
    CommandPortStandIn standIn_;
    RecordingTray tray_;
};

// A process started from the test helpers that registers under the title and waits.
class RegisteredProcess {
public:
    explicit RegisteredProcess(const char* program) {
        process_.start(QStringLiteral(TESSALINE_TEST_HELPERS_DIR "/") + QLatin1String(program));
        started_ = process_.waitForReadyRead(10000);
    }
    ~RegisteredProcess() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool Started() const { return started_; }
    qint64 Pid() const { return process_.processId(); }

private:
    QProcess process_;
    bool started_ = false;
};

TEST_F(NotificationProgramTest, AStartWhileAnotherInstanceRunsDoesNothing) {
    RegisteredProcess other("NotificationTessaline");
    ASSERT_TRUE(other.Started());
    EXPECT_TRUE(NotificationProgram::AnotherInstanceRuns());
    {
        NotificationProgram program(*qApp, tray_, Options());
        EXPECT_FALSE(program.Start());
        EXPECT_EQ(program.Window(), nullptr);
    }
    EXPECT_TRUE(tray_.calls.isEmpty());
    EXPECT_EQ(Owners(), QList<qint64>({other.Pid()}));
}

// After a crash the entry stays; its pid, taken later by another program, is no running copy.
TEST_F(NotificationProgramTest, AnEntryWhosePidAnotherProgramTookDoesNotStopTheStart) {
    RegisteredProcess foreign("fake_other");
    ASSERT_TRUE(foreign.Started());
    ASSERT_EQ(Owners(), QList<qint64>({foreign.Pid()}));
    EXPECT_FALSE(NotificationProgram::AnotherInstanceRuns());
    EXPECT_TRUE(Owners().isEmpty()); // the leftover entry is dropped, the process left alone
    NotificationProgram program(*qApp, tray_, Options());
    EXPECT_TRUE(program.Start());
    EXPECT_NE(program.Window(), nullptr);
    EXPECT_EQ(Owners(), QList<qint64>({QCoreApplication::applicationPid()}));
}

TEST_F(NotificationProgramTest, SigtermSetsTheQuitFlagDeletesTheTrayIconAndEndsTheRun) {
    NotificationProgram program(*qApp, tray_, Options());
    ASSERT_TRUE(program.Start());
    EXPECT_NE(qobject_cast<TessalineBlackStyle*>(QApplication::style()), nullptr);
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    EXPECT_EQ(Owners(), QList<qint64>({QCoreApplication::applicationPid()}));
    TFormAccueil* window = program.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(tray_.Balloons(), QStringList({"Erreur paramètres Tessaline.ini"}));

    ::raise(SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return window->IsDestroyed(); }, 3000));
    EXPECT_TRUE(window->QuitFlag());
    EXPECT_EQ(tray_.Last().action, "delete");
    EXPECT_EQ(standIn_.Connections(), 0);
}

// Whether the process is there and not yet ended (a program started detached is not this
// process's child: it is reaped by another).
bool Runs(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = status.readAll();
    const int end = line.lastIndexOf(')');
    return end > 0 && line.size() > end + 2 && line.at(end + 2) != 'Z' && line.at(end + 2) != 'X';
}

// Whether the process has loaded Firebird's embedded engine, which its first attachment does.
bool HasAttached(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libEngine12");
}

TEST_F(NotificationProgramTest, TheRealProgramRunsOnceAndEndsOnSigtermWithinTheWait) {
    // A site named where the program looks: its start attaches to the site database.
    ASSERT_TRUE(DatabaseMachineSettings::Write(QString(), TempSiteDatabase::User,
                                               TempSiteDatabase::Password));
    TempSiteDatabase site;
    ASSERT_TRUE(site.Create(0)) << site.LastError().toStdString();
    site.Connection().close();
    // DataFolder() is the program's as well: both read the test's environment.
    IniFile ini(TessalineIniPath(DataFolder()));
    ASSERT_TRUE(ini.Load());
    ini.WriteString("Centralisation", "DatabasePath", site.Location());
    ini.WriteString("Centralisation", "DatabaseSite", site.FileName());
    ASSERT_TRUE(ini.Save());

    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(NOTIFICATION_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted(30000));
    ASSERT_TRUE(WaitUntil([&] { return !Owners().isEmpty(); }, 30000));
    EXPECT_EQ(Owners(), QList<qint64>({first.processId()}));
    ASSERT_TRUE(WaitUntil([&] { return HasAttached(first.processId()); }, 30000));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(NOTIFICATION_PROGRAM), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(HasAttached(second.processId()));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(Owners(), QList<qint64>({first.processId()}));

    // After its attachment, the signal is still the program's own: an ordinary end.
    QTest::qWait(300);
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGTERM), 0);
    const bool ended = first.waitForFinished(3000);
    if (!ended) {
        first.kill();
        first.waitForFinished();
    }
    ASSERT_TRUE(ended) << "still running 3 s after SIGTERM";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(Owners().isEmpty());
}

// The trial set-up: the workstation's own engine holds the site when it starts the program (as
// root, that engine gives the files of its lock folder to the engine's account, its trace file
// among them, which takes no lock). The program's start judges the lock folder before it
// attaches: the engine's files stay, so the site opens for the program and for the
// workstation's next attachment (with the trace file gone, every attachment of the folder
// failed, and the tray read "Erreur ouverture BD site" over a site that had opened).
TEST_F(NotificationProgramTest, StartedBesideTheWorkstationsEngineTheRealProgramAttachesTheSite) {
    ASSERT_TRUE(DatabaseMachineSettings::Write(QString(), TempSiteDatabase::User,
                                               TempSiteDatabase::Password));
    TempSiteDatabase site;
    ASSERT_TRUE(site.Create(0)) << site.LastError().toStdString();
    ASSERT_TRUE(site.Connection().isOpen());
    IniFile ini(TessalineIniPath(DataFolder()));
    ASSERT_TRUE(ini.Load());
    ini.WriteString("Centralisation", "DatabasePath", site.Location());
    ini.WriteString("Centralisation", "DatabaseSite", site.FileName());
    ASSERT_TRUE(ini.Save());
    const QDir lockFolder(FirebirdEnvironment::LockFolder());
    const QStringList traces = lockFolder.entryList({"fb_trace_*"}, QDir::Files);

    ASSERT_FALSE(traces.isEmpty()) << "the engine made no trace file";

    // Started as the workstation starts it: none of this process's descriptors, so none of
    // the engine's files, is handed to it (a program that inherited them holds them all).
    qint64 pid = 0;
    ASSERT_TRUE(ProcessRunner::StartDetached(QStringLiteral(NOTIFICATION_PROGRAM), {}, &pid));
    ASSERT_GT(pid, 0);
    // The folder is judged before the engine is loaded for the first attachment.
    const bool attaching = WaitUntil([&] { return HasAttached(pid); }, 15000);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    if (!WaitUntil([&] { return !Runs(pid); }, 3000)) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        WaitUntil([&] { return !Runs(pid); }, 3000);
    }
    ASSERT_TRUE(attaching) << "the program never came to its attachment";
    EXPECT_EQ(lockFolder.entryList({"fb_trace_*"}, QDir::Files), traces);
    // A new attachment through the engine the program's judgement left, as every program's.
    QSqlDatabase next = QSqlDatabase::addDatabase("QIBASE", "beside-the-program");
    next.setDatabaseName(site.Location() + site.FileName());
    next.setUserName(TempSiteDatabase::User);
    next.setPassword(TempSiteDatabase::Password);
    EXPECT_TRUE(next.open()) << next.lastError().text().toStdString();
    next.close();
    next = QSqlDatabase();
    QSqlDatabase::removeDatabase("beside-the-program");
}

} // namespace
} // namespace tess::test
