// The lock folder of the workstation's embedded engine removed or replaced under its attached
// application and site databases: every connection closed, one line in Tessaline.log, nothing
// written afterwards, and attached again only through a folder that passes the checks.
#include "tests/core/ApplicationDatabaseTest.h"

#include "common/ProcessHelpers.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/DataFolder.h"
#include "common/platform/TitledWindowRegistry.h"
#include "tests/support/WaitFor.h"
#include "workstation/core/Session.h"
#include "workstation/core/WorkstationLockFolder.h"
#include "workstation/sitedb/SiteWindowConnection.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/sitedb/TdmSiteOpener.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <csignal>
#include <functional>
#include <vector>

using namespace tess;

namespace {

// The lines of the workstation's log that tell the folder lost.
QStringList LostLines() {
    QFile log(DataFolder() + "Tessaline.log");
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QString marker = LockFolderWatch::LostText().section(QLatin1Char(','), 0, 0);
    return QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n")).filter(marker);
}

// The engine's lock tables this process still maps from a file no longer at its name.
QStringList StaleLockTables() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("/proc/self/maps unreadable")};
    QStringList stale;
    for (const QString& line : QString::fromUtf8(maps.readAll()).split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("/fb_lock_")) &&
            line.contains(QStringLiteral("(deleted)")))
            stale << line;
    return stale;
}

// Whether the process runs (an ended one waiting to be reaped does not).
bool Running(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) != "Z";
}

class WorkstationLockFolderTest : public test::ApplicationDatabaseTest {
protected:
    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        folder_ = QDir::cleanPath(FirebirdEnvironment::LockFolder());
        site_ = std::make_unique<TdmSite>(
            [] {
                return SiteConnectionSettings{DataFolder(), QStringLiteral("SYSDBA"),
                                              QStringLiteral("masterkey"), 0};
            },
            SiteSchemaSettings::Defaults());
        opener_ = std::make_unique<TdmSiteOpener>(*site_);
    }
    void TearDown() override {
        window_.reset();
        QSqlDatabase::removeDatabase(QStringLiteral("contournement"));
        ApplicationDatabaseTest::TearDown();
        opener_.reset();
        site_.reset();
        // The next test finds the folder as the test program made it.
        MakeFolder(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The folder at the path made anew by this account (the engine remakes a removed one as it
    // detaches, as root for its own account), with those rights.
    void MakeFolder(QFile::Permissions rights) {
        QDir(folder_ + ".old").removeRecursively();
        QDir(folder_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder_));
        ASSERT_TRUE(QFile::setPermissions(folder_, rights));
    }

    // The application database, an operator session on a real site (both site connections),
    // and a window's own connection to the site, all attached.
    void AttachEverything() {
        Connect();
        QString file;
        ASSERT_TRUE(site_->CreateSiteDatabase(file));
        ASSERT_EQ(site_->InsertSiteRecord("Quai de Saône", QDateTime::currentDateTime()), 1);
        site_->CloseSite();
        AddSite("Quai de Saône", file);
        app_->SetCurrentSession(std::make_unique<Session>(*app_, *opener_));
        Session& session = *app_->CurrentSession();
        ASSERT_TRUE(app_->LoadOperator(1, session.OperatorRecord()));
        session.OpenSite("Quai de Saône", file);
        ASSERT_TRUE(site_->IsSiteOpen());
        ASSERT_TRUE(site_->IBDatabase1().isOpen());
        window_ = std::make_unique<SiteWindowConnection>(QStringLiteral("fenetre"), site_.get());
        ASSERT_TRUE(window_->Open().isOpen());
        // A connection that went around the modules, as a new window might make one.
        QSqlDatabase bypass = TdmSite::AddSiteConnection(QStringLiteral("contournement"));
        site_->CopyConnectionParams(bypass);
        ASSERT_TRUE(bypass.open());
        ASSERT_TRUE(WorkstationLockFolder::Instance().Watch().IsHeld());
        ASSERT_FALSE(
            WorkstationLockFolder::Instance().Watch().Files().filter("fb_lock_").isEmpty());
    }

    void ExpectEverythingClosed() {
        EXPECT_FALSE(app_->IsConnected());
        EXPECT_FALSE(site_->IsSiteOpen());
        EXPECT_FALSE(site_->IBDatabase1().isOpen());
        EXPECT_FALSE(QSqlDatabase::database(window_->Name(), false).isOpen());
        EXPECT_FALSE(QSqlDatabase::database(QStringLiteral("contournement"), false).isOpen());
        EXPECT_TRUE(WorkstationLockFolder::Instance().IsLost());
    }

    QString folder_;
    std::unique_ptr<TdmSite> site_;
    std::unique_ptr<TdmSiteOpener> opener_;
    std::unique_ptr<SiteWindowConnection> window_;
};

// The write that comes first after the change finds it (no timer needed): each of the
// workstation's ways to write closes everything and writes nothing; later attachments wait for
// a folder that passes the checks, and then go through that folder alone.
TEST_F(WorkstationLockFolderTest, AWriteAfterTheFolderWasRemovedOrReplacedClosesEverything) {
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> change;
        std::function<bool()> write;
    };
    const std::vector<Case> cases = {
        {"folder removed, operator's events",
         [](const QString& folder) { QDir(folder).removeRecursively(); },
         [this] { return app_->SetOperatorEvents(1, QStringLiteral("écrit après")); }},
        {"folder replaced, site row",
         [](const QString& folder) {
             QDir().rename(folder, folder + ".old");
             QDir().mkdir(folder);
         },
         [this] {
             return site_->InsertSiteRecord("Écrit après", QDateTime::currentDateTime()) == 1;
         }},
        {"folder removed, window's connection",
         [](const QString& folder) { QDir(folder).removeRecursively(); },
         [this] {
             QSqlQuery query(window_->Open());
             return query.exec("update SITES set SITE='Écrit après'");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        AttachEverything();
        if (HasFatalFailure())
            return;
        const int linesBefore = LostLines().size();
        QSignalSpy lost(&WorkstationLockFolder::Instance(), &WorkstationLockFolder::LockFolderLost);
        // A statement prepared before the change, run after it.
        QSqlQuery prepared(app_->cnxApplication());
        ASSERT_TRUE(prepared.prepare("update T_OPERATEURS_OPR set OPR_EVENTS='préparé' "
                                     "where OPR_ID=1"));

        c.change(folder_);
        EXPECT_FALSE(c.write());
        ExpectEverythingClosed();
        EXPECT_FALSE(prepared.exec());
        EXPECT_EQ(lost.count(), 1);
        EXPECT_EQ(LostLines().size(), linesBefore + 1);
        EXPECT_TRUE(LostLines().last().contains(folder_));
        // Once told, not again; the session's end journals nothing.
        app_->SetCurrentSession(nullptr);
        EXPECT_TRUE(WorkstationLockFolder::Instance().CheckLost());
        EXPECT_EQ(lost.count(), 1);
        EXPECT_EQ(LostLines().size(), linesBefore + 1);

        // A folder that fails the checks: nothing attaches, the refusal is told.
        MakeFolder(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteOther |
                   QFile::ReadOther | QFile::ExeOther);
        QString error;
        EXPECT_NE(app_->ConnectApplicationDatabase(error), 0);
        EXPECT_TRUE(error.contains(folder_)) << error.toStdString();
        EXPECT_FALSE(app_->IsConnected());
        EXPECT_FALSE(window_->Open().isOpen());

        // Fixed: attached again through the folder at the path, and through it alone.
        MakeFolder(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_EQ(app_->ConnectApplicationDatabase(error), 0) << error.toStdString();
        EXPECT_FALSE(WorkstationLockFolder::Instance().IsLost());
        EXPECT_TRUE(window_->Open().isOpen());
        EXPECT_FALSE(
            WorkstationLockFolder::Instance().Watch().Files().filter("fb_lock_").isEmpty());
        for (const QString& file : WorkstationLockFolder::Instance().Watch().Files())
            EXPECT_TRUE(QFile::exists(folder_ + '/' + file)) << file.toStdString();
        EXPECT_TRUE(StaleLockTables().isEmpty()) << StaleLockTables().join('\n').toStdString();
        EXPECT_EQ(Count("select count(*) from T_OPERATEURS_OPR where OPR_EVENTS in "
                        "('écrit après', 'préparé')"),
                  0);
        EXPECT_EQ(Count("select count(*) from JOURNAL where ACTION_ID in (76, 78)"), 0);
        QSqlQuery sites(window_->Open());
        ASSERT_TRUE(sites.exec("select count(*) from SITES where SITE='Écrit après'") &&
                    sites.next());
        EXPECT_EQ(sites.value(0).toInt(), 0);
    }
}

// Left alone, the workstation finds the change by itself on its timer.
TEST_F(WorkstationLockFolderTest, TheTimerFindsTheFolderRemovedUnderAnIdleWorkstation) {
    AttachEverything();
    if (HasFatalFailure())
        return;
    const int linesBefore = LostLines().size();
    QSignalSpy lost(&WorkstationLockFolder::Instance(), &WorkstationLockFolder::LockFolderLost);
    QDir(folder_).removeRecursively();
    // Bounded generously: a loaded machine may run the one-second timer late.
    EXPECT_TRUE(lost.wait(60000));
    ASSERT_EQ(lost.count(), 1);
    EXPECT_EQ(lost.first().at(0).toString(), folder_);
    ExpectEverythingClosed();
    EXPECT_EQ(LostLines().size(), linesBefore + 1);
}

// A program started by another that was attached, handed its descriptors (isql's shell stands
// for an earlier workstation starting the notification program): the one that attached ends,
// its engine removes the lock table, and the program it started holds the lock on, under the
// ended one's id in /proc/locks. A start names the program that holds it; the notification
// program is ended and the start goes through, another program is left and the start refused.
TEST_F(WorkstationLockFolderTest, AStartNamesTheProgramThatHoldsALockTableAndEndsTheNotification) {
    struct Case {
        const char* helper;
        bool attaches;
    };
    const Case cases[] = {{"NotificationTessaline", true}, {"fake_other", false}};
    const QString database = DataFolder() + "Tessaline.fdb";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helper);
        TearDown();
        SetUp();
        QProcess isql;
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
        ASSERT_TRUE(isql.waitForStarted(10000));
        isql.write(QStringLiteral("connect '%1' user 'SYSDBA' password 'masterkey';\n"
                                  "select 'attached' from rdb$database;\n"
                                  "shell %2 > /dev/null &;\nquit;\n")
                       .arg(database, QStringLiteral(TESSALINE_TEST_HELPERS_DIR "/") + c.helper)
                       .toUtf8());
        isql.closeWriteChannel();
        ASSERT_TRUE(isql.waitForFinished(30000));
        EXPECT_TRUE(isql.readAll().contains("attached"));
        const auto started = [] {
            return TitledWindowRegistry::Owners(CentralisationServerWindowTitle).value(0);
        };
        ASSERT_TRUE(test::WaitFor([&] { return started() != 0; }, 30000));
        const auto holder = static_cast<pid_t>(started());

        LockFolderGuard guard(folder_);
        QString error;
        EXPECT_FALSE(guard.MayAttach(database, error, {}));
        EXPECT_EQ(guard.Holder(), holder);
        EXPECT_TRUE(error.contains(QString::number(holder))) << error.toStdString();

        EXPECT_EQ(app_->ConnectApplicationDatabase(error) == 0, c.attaches) << error.toStdString();
        EXPECT_EQ(Running(holder), !c.attaches);
        if (c.attaches)
            EXPECT_TRUE(StaleLockTables().isEmpty());
        ::kill(holder, SIGKILL);
        test::WaitFor([&] { return !Running(holder); }, 10000);
    }
}

} // namespace
