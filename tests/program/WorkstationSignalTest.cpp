// The real `Tessaline` program, started offscreen against the test's own folders (data,
// registry, runtime, Firebird lock) with an application database whose operator 1 opens a
// linked site at login: a termination signal ends it as a close of its home window does,
// without the close question, with exit code 0, the site closed (76) and the session ended
// (78) in the journal, and the single-instance guard released.
#include "common/CentralisationIni.h"
#include "common/ProcessHelpers.h"
#include "common/firebird/LockFolderGuard.h"
#include "common/firebird/QueryRows.h"
#include "common/platform/DataFolder.h"
#include "common/platform/SingleInstance.h"
#include "common/platform/TitledWindowRegistry.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "tests/support/WaitFor.h"
#include "workstation/core/Session.h"
#include "workstation/core/WorkstationApplication.h"
#include "workstation/sitedb/SiteDatabaseFiles.h"
#include "workstation/sitedb/SiteSchemaSettings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <unistd.h>

namespace tess::test {
namespace {

class WorkstationSignalTest : public ApplicationDatabaseTest,
                              public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        Connect();
        // A site in the data folder, where the program looks for site files, linked to the
        // operator who logs in without a password.
        QString siteFile;
        {
            QSqlDatabase creation =
                QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("creation"));
            creation.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=ISO8859_1"));
            ASSERT_TRUE(SiteDatabaseFiles::CreateSiteDatabase(creation, DataFolder(), "SYSDBA",
                                                              "masterkey", 0, siteFile,
                                                              SiteSchemaSettings::Defaults()));
            creation.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("creation"));
        const qint32 site = AddSite(QStringLiteral("Siège"), siteFile);
        Exec("update T_OPERATEURS_OPR set OPR_SITE = ? where OPR_ID = 1", {site});
        app_->CloseApplicationDatabase();
    }
    // The workstation starts the notification program at the site's opening, detached, with the
    // test's output: one left running would keep CTest waiting, and the next test (of a repeated
    // run) would take it for its own.
    void TearDown() override {
        EndNotificationPrograms();
        ApplicationDatabaseTest::TearDown();
    }

    // Every notification program this test's workstations started, whether it registered its
    // title yet or not (one started just before a quit registers a moment later): the build's
    // program, with this test process's own runtime folder in its environment.
    static QList<pid_t> NotificationPrograms() {
        const QString program = QFileInfo(QStringLiteral(TESSALINE_PROGRAM)).absolutePath() +
                                QLatin1Char('/') + NotificationProgramName;
        const QByteArray runtime = "XDG_RUNTIME_DIR=" + qgetenv("XDG_RUNTIME_DIR");
        QList<pid_t> found;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const pid_t pid = entry.toInt(&number);
            if (!number)
                continue;
            if (!QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).startsWith(program))
                continue;
            QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
            if (environment.open(QIODevice::ReadOnly) &&
                environment.readAll().split('\0').contains(runtime))
                found << pid;
        }
        return found;
    }
    static void EndNotificationPrograms() {
        for (const pid_t pid : NotificationPrograms())
            ::kill(pid, SIGTERM);
        if (!test::WaitFor([] { return NotificationPrograms().isEmpty(); }, 10000))
            for (const pid_t pid : NotificationPrograms())
                ::kill(pid, SIGKILL);
        KillCentralisationServerWindows();
    }

    // The journal's actions in the order written (the table is only appended to), read through a
    // connection of the test's own.
    QList<int> Journal() {
        QList<int> actions;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("journal"));
            db.setDatabaseName(DataFolder() + "Tessaline.fdb");
            db.setUserName(QStringLiteral("SYSDBA"));
            db.setPassword(QStringLiteral("masterkey"));
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec("select ACTION_ID from JOURNAL"))
                    EXPECT_TRUE(QueryRows::Read(query, [&] { actions << query.value(0).toInt(); }))
                        << QueryRows::Error(query).toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("journal"));
        return actions;
    }
};

TEST_P(WorkstationSignalTest, EndsItsSessionClosesItsSiteAndExitsZero) {
    // The program gets a Firebird lock folder of its own, where its engine keeps one lock file
    // per attached database: that tells when it is ready. The test attaches only before it
    // starts and after it ends, so the two never share a database at the same time.
    QTemporaryDir programLocks(QDir::tempPath() + "/tessaline-program-lock-XXXXXX");
    ASSERT_TRUE(programLocks.isValid());
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("FIREBIRD_LOCK", programLocks.path());
    environment.insert("FIREBIRD_TMP", programLocks.path());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TESSALINE_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(30000));

    // Running with its session and site open: the engine holds a lock file for each of its
    // two databases, the application database and the linked site.
    const QDeadlineTimer ready(90000);
    const QDir locks(programLocks.path());
    while (!ready.hasExpired() && program.state() == QProcess::Running &&
           locks.entryList({"fb_lock_*"}, QDir::Files).size() < 2)
        QThread::msleep(100);
    ASSERT_EQ(program.state(), QProcess::Running);
    ASSERT_EQ(locks.entryList({"fb_lock_*"}, QDir::Files).size(), 2);
    // Its single-instance guard is held.
    EXPECT_FALSE(SingleInstance(WorkstationApplication::InstanceName).Acquire());

    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), GetParam()), 0);
    const bool ended = program.waitForFinished(60000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    ASSERT_TRUE(ended) << "still running after the signal";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(SingleInstance(WorkstationApplication::InstanceName).Acquire())
        << "the single-instance guard was left held";

    // The session and its site opened, then the site closed as the session ended.
    const QList<int> journal = Journal();
    EXPECT_TRUE(journal.contains(Session::ActionSessionOpened));
    EXPECT_TRUE(journal.contains(Session::ActionSiteOpened));
    ASSERT_GE(journal.size(), 2);
    EXPECT_EQ(journal.mid(journal.size() - 2),
              QList<int>({Session::ActionSiteClosed, Session::ActionSessionClosed}));
}

// The notification program the workstation started at the site's opening goes on after the
// workstation's quit (a tray program of its own): it was handed none of the workstation's
// files, so nothing of the engine is removed under it, and once it read the site it holds no
// file of the lock folder (not the folder either) and no database, so nothing of it stands in
// the way of an upgrade; the next start attaches both databases without a word of a lock table
// held.
TEST_P(WorkstationSignalTest, TheStartAfterAQuitGoesThroughBesideTheNotificationProgram) {
    QTemporaryDir programLocks(QDir::tempPath() + "/tessaline-program-lock-XXXXXX");
    ASSERT_TRUE(programLocks.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("FIREBIRD_LOCK", programLocks.path());
    environment.insert("FIREBIRD_TMP", programLocks.path());
    const QDir locks(programLocks.path());
    const auto heldLines = [] {
        QFile log(DataFolder() + "Tessaline.log");
        const QString marker = LockFolderGuard::HeldText().section(QLatin1Char(' '), 0, 5);
        return log.open(QIODevice::ReadOnly) && QString::fromUtf8(log.readAll()).contains(marker);
    };
    // Started, with its session and site open (a lock table for each database), or refused.
    const auto start = [&](QProcess& program) {
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TESSALINE_PROGRAM), {});
        if (!program.waitForStarted(30000))
            return false;
        const QDeadlineTimer ready(90000);
        while (!ready.hasExpired() && program.state() == QProcess::Running && !heldLines() &&
               locks.entryList({"fb_lock_*"}, QDir::Files).size() < 2)
            QThread::msleep(100);
        return program.state() == QProcess::Running &&
               locks.entryList({"fb_lock_*"}, QDir::Files).size() == 2;
    };
    const auto quit = [&](QProcess& program) {
        ::kill(static_cast<pid_t>(program.processId()), GetParam());
        if (!program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished();
            return false;
        }
        return true;
    };
    const auto notification = [] {
        return TitledWindowRegistry::Owners(CentralisationServerWindowTitle,
                                            {NotificationProgramName})
            .value(0);
    };
    // The engine's files a process has open or mapped: database files, lock tables, the lock
    // folder itself and anything in it (the engine's init and trace files among them, removed
    // or not: the kernel names a removed one with " (deleted)"). The notification program
    // attaches only while it starts.
    const auto engineFiles = [&](qint64 pid) {
        QStringList named;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        // A descriptor of a folder is a link to a folder: all entries, not only files.
        for (const QString& fd :
             fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char path[4096];
            const ssize_t length =
                ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), path, sizeof path);
            named << QString::fromUtf8(path, length > 0 ? length : 0);
        }
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        if (maps.open(QIODevice::ReadOnly))
            for (const QByteArray& line : maps.readAll().split('\n')) {
                const int path = line.indexOf('/');
                if (path > 0)
                    named << QString::fromUtf8(line.mid(path));
            }
        QStringList files;
        for (const QString& file : named)
            if (file.contains(".fdb", Qt::CaseInsensitive) || file.contains("/fb_lock_") ||
                file.startsWith(programLocks.path()))
                files << file;
        files.removeDuplicates();
        return files;
    };

    const auto log = [] {
        QFile file(DataFolder() + "Tessaline.log");
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    };
    // Tessaline.ini names the site already, as after an earlier session: its opening starts the
    // notification program at once, whatever answers on the command port meanwhile.
    const QStringList sites = QDir(DataFolder()).entryList({"S*.FDB"}, QDir::Files);
    ASSERT_EQ(sites.size(), 1);
    ASSERT_TRUE(WriteCentralisationIni(QDir::cleanPath(DataFolder()), sites.first()));

    QProcess first;
    ASSERT_TRUE(start(first)) << log();
    ASSERT_TRUE(test::WaitFor([&] { return notification() != 0; }, 60000));
    const qint64 tray = notification();
    ASSERT_TRUE(quit(first));

    ASSERT_EQ(notification(), tray) << "the notification program ended with the workstation";
    // A quit right after the opening may find the program still reading the site. (Left to
    // itself, the engine lets its files go a minute after the last detachment, and the lock
    // folder never.)
    EXPECT_TRUE(test::WaitFor([&] { return engineFiles(tray).isEmpty(); }, 30000))
        << engineFiles(tray).join('\n').toStdString();
    EXPECT_EQ(notification(), tray);

    QProcess second;
    EXPECT_TRUE(start(second));
    EXPECT_FALSE(heldLines());
    EXPECT_TRUE(quit(second));
}

INSTANTIATE_TEST_SUITE_P(Signals, WorkstationSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM ? std::string("Sigterm")
                                                          : std::string("Sigint");
                         });

} // namespace
} // namespace tess::test
