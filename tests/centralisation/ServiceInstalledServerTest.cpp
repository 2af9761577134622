// The service of the installed set-up: its databases on a Firebird server, restored there by the
// suite's own Firebird user as the installer step restores them (their owner from then on), and
// the machine settings naming the server with that user (no administrator) and its enciphered
// password. Ten controllers send events through an outage of the site database (shut down by
// the administrator) and one of the server (stopped and started again): every event is stored
// once the outage ends, with no command, none lost, and the site validates clean. (A server stopped
// with SIGSTOP is `HungServerTest`'s: nothing of it depends on the user.)
#include "common/DatabaseMachineSettings.h"
#include "common/ServiceDatabaseLogin.h"
#include "common/firebird/ServiceUserGrants.h"
#include "tests/centralisation/LoadFixture.h"
#include "tests/support/DatabaseShutdown.h"
#include "tests/support/FirebirdServerProcess.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTest>

#include <algorithm>
#include <functional>
#include <unistd.h>

namespace tess::test {
namespace {

class InstalledServerTest : public LoadFixture {
protected:
    // The installer step's default name of the suite's user.
    static constexpr const char* SuiteUser = "TESSALINE";

    void SetUp() override {
        LoadFixture::SetUp();
        if (HasFatalFailure())
            return;
        // No controller is let go during an outage, however long a loaded machine makes it.
        parameters_.silenceTickMs = 10000;
        ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
        site_.Connection().close();
        ASSERT_TRUE(server_.AddSuiteUser(SuiteUser, password_)) << server_.Error().toStdString();
        // The earlier layout's files in the data folder, handed over as the installer does.
        for (const QString& name : {site_.FileName(), QStringLiteral("Tessaline.fdb")}) {
            ASSERT_TRUE(QFile::copy(site_.Location() + name, server_.DataFolder() + name));
            ASSERT_TRUE(server_.HandOver(server_.DataFolder() + name, SuiteUser, password_))
                << server_.Error().toStdString();
        }
        WriteIni(server_.DataFolder().chopped(1), site_.FileName());
        ASSERT_TRUE(DatabaseMachineSettings::Write(server_.Prefix(), SuiteUser, password_));
        // The test reads what is stored as the server's administrator.
        site_.Connection().setDatabaseName(SiteOnServer());
        ASSERT_TRUE(site_.Connection().open())
            << site_.Connection().lastError().text().toStdString();
    }

    void TearDown() override {
        server_.Resume();
        LoadFixture::TearDown();
        server_.Stop();
    }

    QString SiteOnServer() const {
        return server_.Prefix() + server_.DataFolder() + site_.FileName();
    }

    // The attachments of this process to the site database but the test's own, by user.
    int ServiceAttachments(const QString& condition) {
        return site_
            .Scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = ? AND "
                    "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND " +
                        condition,
                    {int(::getpid())})
            .toInt();
    }

    // A line of text n among the log's lines from line `from` on.
    bool Logged(qsizetype from, int n) const {
        const QString head = service_->Log().Text(n);
        const QStringList lines = LogTexts().mid(from);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString& line) { return line.startsWith(head); });
    }

    // Every controller sends `events` events: all acknowledged and stored once.
    void ExpectEveryEventStored(int events) {
        ResendingController::Options options;
        options.events = events;
        options.gapMs = 5;
        StartControllers(options);
        ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 60000)) << TotalAcknowledged();
        EXPECT_EQ(TotalAcknowledged(), Controllers * events);
        EXPECT_EQ(DistinctFrameRows(), Controllers * events);
    }

    FirebirdServerProcess server_{QString::fromLatin1(TempSiteDatabase::Password)};
    const QString password_ = QStringLiteral("Suite-%1").arg(::getpid());
};

// Each outage begins while the controllers send; once it is over every event is stored, the
// service having refused them meanwhile and attached again by itself. A server that went away
// while a commit was under way may have stored that one event without its acknowledgement
// reaching the controller, which sends it again: one more row at most per such outage.
TEST_F(InstalledServerTest, TheSuitesUserStoresEventsAndRecoversEachOutageWithNothingLost) {
    constexpr int Events = 20;
    constexpr int More = 5;
    QString error;
    const QString sysdba = server_.Password();
    struct Case {
        const char* name;
        std::function<bool()> takeAway;
        std::function<bool()> bringBack;
        int twiceAtMost;
    };
    const std::vector<Case> cases = {
        {"site database shut down",
         [&] { return DatabaseShutdown::ShutDown(SiteOnServer(), error, sysdba); },
         [&] { return DatabaseShutdown::BringOnline(SiteOnServer(), error, sysdba); }, 0},
        {"server stopped and started again",
         [&] {
             server_.Stop();
             return !server_.IsRunning();
         },
         [&] {
             const bool started = server_.Start();
             error = server_.Error();
             return started;
         },
         1},
    };

    EXPECT_EQ(site_.Scalar("SELECT TRIM(MON$OWNER) FROM MON$DATABASE").toString(), SuiteUser);
    Start();
    EXPECT_GT(ServiceAttachments(QStringLiteral("MON$USER = 'TESSALINE'")), 0);
    EXPECT_EQ(ServiceAttachments(QStringLiteral("MON$USER <> 'TESSALINE'")), 0);
    ResendingController::Options options;
    options.events = 0;
    options.gapMs = 20;
    StartControllers(options);

    int all = 0;
    int twiceAtMost = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int acknowledged = TotalAcknowledged();
        for (auto& controller : load_)
            controller->AddEvents(Events);
        all += Controllers * (Events + More);
        twiceAtMost += c.twiceAtMost;
        ASSERT_TRUE(
            WaitFor([&] { return TotalAcknowledged() >= acknowledged + Controllers * 2; }, 30000));
        const qsizetype from = LogTexts().size();
        site_.Connection().close();
        ASSERT_TRUE(c.takeAway()) << error.toStdString();
        // Only an event to store finds the database gone: a loaded machine may have sent the
        // first ones before the outage began.
        for (auto& controller : load_)
            controller->AddEvents(More);
        ASSERT_TRUE(WaitFor([&] { return service_->Outage().IsUnderWay(); }, 20000))
            << LogTexts().join('\n').toStdString();
        const QString prefix = server_.Prefix();
        ASSERT_TRUE(c.bringBack()) << error.toStdString();
        // The service's settings name the server's port: another one would leave it unreachable.
        ASSERT_EQ(server_.Prefix(), prefix) << "the server came back on another port";
        ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 60000)) << TotalAcknowledged();
        ASSERT_TRUE(WaitFor([&] { return Logged(from, SiteOutage::EndText); }, 30000))
            << LogTexts().mid(from).join('\n').toStdString();
        EXPECT_TRUE(Logged(from, SiteOutage::StartText))
            << LogTexts().mid(from).join('\n').toStdString();

        ASSERT_TRUE(site_.Connection().open())
            << site_.Connection().lastError().text().toStdString();
        EXPECT_EQ(TotalAcknowledged(), all);
        EXPECT_EQ(DistinctFrameRows(), all);
        EXPECT_GE(FrameRows(), all);
        EXPECT_LE(FrameRows(), all + twiceAtMost);
        EXPECT_EQ(ServiceAttachments(QStringLiteral("MON$USER <> 'TESSALINE'")), 0);
    }
    // The site as sound as before: the service's attachments and the test's closed.
    load_.clear();
    service_->ServiceStop();
    service_.reset();
    site_.Connection().close();
    QString report;
    EXPECT_TRUE(DatabaseShutdown::Validate(SiteOnServer(), report, sysdba)) << report.toStdString();
}

// The service's own Firebird user, as the installer step makes it: given its rights on both
// databases by their owner (the suite's user), its login in the file of the service's account.
// The service attaches as that user alone and stores every event; the machine settings still
// name the suite's user, whose password the members hold.
TEST_F(InstalledServerTest, TheServiceStoresEventsAsItsOwnUserWhenItsLoginIsThere) {
    constexpr int Events = 20;
    const QString serviceUser = QStringLiteral("TESSALINE_SERVICE");
    const QString servicePassword = QStringLiteral("Service-%1").arg(::getpid());
    ASSERT_TRUE(server_.AddSuiteUser(serviceUser, servicePassword))
        << server_.Error().toStdString();
    for (const QString& name : {site_.FileName(), QStringLiteral("Tessaline.fdb")}) {
        QString error;
        {
            QSqlDatabase owner =
                QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("owner"));
            owner.setDatabaseName(server_.Prefix() + server_.DataFolder() + name);
            owner.setUserName(QString::fromLatin1(SuiteUser));
            owner.setPassword(password_);
            ASSERT_TRUE(owner.open()) << owner.lastError().text().toStdString();
            EXPECT_TRUE(ServiceUserGrants::Grant(owner, serviceUser, &error))
                << error.toStdString();
            owner.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("owner"));
    }
    // Left for no later test of this program, whatever happens here.
    const struct RemovedAtEnd {
        ~RemovedAtEnd() { QFile::remove(ServiceDatabaseLogin::File()); }
    } removedAtEnd;
    ASSERT_TRUE(ServiceDatabaseLogin::Write(serviceUser, servicePassword));

    Start();
    EXPECT_GT(ServiceAttachments(QStringLiteral("MON$USER = 'TESSALINE_SERVICE'")), 0);
    EXPECT_EQ(ServiceAttachments(QStringLiteral("MON$USER <> 'TESSALINE_SERVICE'")), 0);
    ExpectEveryEventStored(Events);
    EXPECT_EQ(ServiceAttachments(QStringLiteral("MON$USER <> 'TESSALINE_SERVICE'")), 0);
}

// The installed instance's databases in a folder of its own, which the machine settings name
// (`DatabaseFolder`): the service names both databases there, whatever folder Tessaline.ini
// gives (the workstation's data folder, which holds none of them), and stores every event.
TEST_F(InstalledServerTest, TheServiceNamesItsDatabasesInTheFolderTheMachineSettingsName) {
    constexpr int Events = 20;
    const struct RemovedAtEnd {
        ~RemovedAtEnd() { DatabaseMachineSettings::WriteDatabaseFolder(QString()); }
    } removedAtEnd;
    WriteIni(DataFolder().chopped(1), site_.FileName());
    ASSERT_FALSE(QFile::exists(DataFolder() + site_.FileName()));
    ASSERT_TRUE(DatabaseMachineSettings::WriteDatabaseFolder(server_.DataFolder()));

    Start();
    EXPECT_GT(ServiceAttachments(QStringLiteral("MON$USER = 'TESSALINE'")), 0);
    ExpectEveryEventStored(Events);
}

} // namespace
} // namespace tess::test
