// The real `Tessaline` program, started offscreen against the test's own folders (data,
// registry, runtime, Firebird lock) with an application database whose operator 1 opens a
// linked site at login: a termination signal ends it as a close of its home window does,
// without the close question, with exit code 0, the site closed (76) and the session ended
// (78) in the journal, and the single-instance guard released.
#include "common/platform/DataFolder.h"
#include "common/platform/SingleInstance.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "workstation/core/Session.h"
#include "workstation/core/WorkstationApplication.h"
#include "workstation/sitedb/SiteDatabaseFiles.h"
#include "workstation/sitedb/SiteSchemaSettings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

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
                    while (query.next())
                        actions << query.value(0).toInt();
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

INSTANTIATE_TEST_SUITE_P(Signals, WorkstationSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM ? std::string("Sigterm")
                                                          : std::string("Sigint");
                         });

} // namespace
} // namespace tess::test
