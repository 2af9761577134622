// The Firebird lock folder removed under the attached service: two lock tables must never share
// a database file, so the service stops acknowledging, detaches, tells it once and attaches
// again only through a folder that passes the checks.
#include "common/firebird/FirebirdEnvironment.h"
#include "common/firebird/LockFolderGuard.h"
#include "tests/centralisation/LoadFixture.h"
#include "tests/support/AttachedIsql.h"
#include "tests/support/DatabaseShutdown.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tess::test {
namespace {

class ServiceLockFolderTest : public LoadFixture {
protected:
    // The engine's lock files of a folder that this process still has mapped although their
    // names no longer lead to them: a lock table that no process coming later can share.
    static QStringList StaleLockTables(const QString& folder) {
        QFile maps("/proc/self/maps");
        if (!maps.open(QIODevice::ReadOnly))
            return {QStringLiteral("/proc/self/maps unreadable")};
        QStringList stale;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const QString text = QString::fromLocal8Bit(line);
            if (text.contains(folder + "/fb_lock_") && text.endsWith("(deleted)"))
                stale << text;
        }
        return stale;
    }

    // The frames refused during the outages, as their end lines count them: one line per
    // outage, and two losses in a row make one outage or two depending on whether the first
    // outage's quiet period ended before the second loss.
    int RefusedInEndLines(int losses) const {
        const QString head = service_->Log().Text(SiteOutage::EndText);
        const QStringList lines = LogStartingWith(head);
        if (lines.isEmpty() || lines.size() > losses)
            return -1;
        int refused = 0;
        for (const QString& line : lines)
            refused += line.mid(head.size()).toInt();
        return refused;
    }

    QStringList WatchedFiles() {
        return service_->Database().Run(
            [](DatabaseSession& session) { return session.LockFolder().Files(); });
    }
};

// Lost while ten controllers send, in every way the folder can go (several losses in a row in
// some cases: the watch must not go deaf after the first): each loss is told by a line naming
// the folder, the frames meanwhile are answered "BUSY" (counted in the end line), the service
// attaches again through the folder at the path once it passes the checks and no other program
// still holds the lost lock table, with no lock table of the folder lost left in the process;
// every event is stored once, none lost, and the site file validates clean.
TEST_F(ServiceLockFolderTest, LostUnderTheServiceItIsToldDetachedAndAttachedAnewWithoutLoss) {
    constexpr int Events = 30;
    // Time enough between a loss told and the next attempt for a case to put the folder back.
    parameters_.reattachMs = 1500;
    const QString folder = QDir::cleanPath(FirebirdEnvironment::LockFolder());
    const auto removeLockTable = [&] {
        for (const QString& file : WatchedFiles())
            if (file.startsWith("fb_lock_"))
                ASSERT_TRUE(QFile::remove(folder + '/' + file));
    };
    const auto removeFolder = [&] { ASSERT_TRUE(QDir(folder).removeRecursively()); };
    // Another program attached to the site through the folder, until it quits.
    AttachedIsql other;
    const auto startOther = [&] {
        ASSERT_TRUE(other.Attach(site_.Location() + site_.FileName(), TempSiteDatabase::User,
                                 TempSiteDatabase::Password));
    };
    const auto stopOther = [&] { ASSERT_TRUE(other.Quit()); };
    struct Loss {
        std::function<void()> lose;
        // After the loss was told: what happens before the service may attach again.
        std::function<void()> then;
    };
    struct Case {
        const char* name;
        std::vector<Loss> losses;
        std::function<void()> before;
    };
    const auto nothing = [] {};
    const std::vector<Case> cases = {
        {"removed", {{removeFolder, nothing}}, nothing},
        {"replaced",
         {{[&] {
               ASSERT_TRUE(QDir().rename(folder, folder + ".old"));
               ASSERT_TRUE(
                   QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
           },
           nothing}},
         nothing},
        {"lock table removed, then the folder",
         {{removeLockTable, nothing}, {removeFolder, nothing}},
         nothing},
        {"moved away and back, then removed",
         {{[&] { ASSERT_TRUE(QDir().rename(folder, folder + ".old")); },
           [&] {
               // The engine made the folder anew as the service detached.
               ASSERT_TRUE(QDir(folder).removeRecursively());
               ASSERT_TRUE(QDir().rename(folder + ".old", folder));
           }},
          {removeFolder, nothing}},
         nothing},
        {"another program attached across the removal",
         {{removeFolder,
           [&] {
               // Nothing attaches beside the old lock table while the program holds it.
               const QString held =
                   service_->Log().Words(LockFolderGuard::HeldText()).section('%', 0, 0);
               ASSERT_TRUE(WaitFor(
                   [&] {
                       for (const QString& line : LogTexts())
                           if (line.contains(held))
                               return true;
                       return false;
                   },
                   15000))
                   << LogTexts().join('\n').toStdString();
               stopOther();
           }},
          {removeFolder, nothing}},
         [&] { startOther(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        // The test's own attachment would keep the old lock table in this process.
        site_.Connection().close();
        ASSERT_FALSE(WatchedFiles().isEmpty());
        c.before();
        ResendingController::Options options;
        options.events = Events;
        options.gapMs = 20;
        StartControllers(options);
        ASSERT_TRUE(WaitFor([&] { return TotalAcknowledged() >= Controllers * 2; }, 30000));

        const QString lostWords =
            service_->Log().Words(LockFolderWatch::LostText()).section('%', 0, 0);
        const auto told = [&] {
            QStringList lines;
            for (const QString& line : LogTexts())
                if (line.contains(lostWords))
                    lines << line;
            return lines;
        };
        int losses = 0;
        for (const Loss& loss : c.losses) {
            ++losses;
            // Attached again (through the folder at the path) before the next loss.
            ASSERT_TRUE(
                WaitFor([&] { return !WatchedFiles().filter("fb_lock_").isEmpty(); }, 30000))
                << LogTexts().join('\n').toStdString();
            const int acknowledged = TotalAcknowledged();
            loss.lose();
            ASSERT_TRUE(WaitFor([&] { return told().size() == losses; }, 15000))
                << LogTexts().join('\n').toStdString();
            loss.then();
            // As root the engine makes a missing folder anew for its own account: the service
            // takes it back.
            ASSERT_TRUE(
                WaitFor([&] { return TotalAcknowledged() > acknowledged + 5 || AllDone(); }, 30000))
                << LogTexts().join('\n').toStdString();
        }
        ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 60000))
            << TotalAcknowledged() << "\n"
            << LogTexts().join('\n').toStdString();
        ASSERT_TRUE(WaitFor(
            [&] { return !LogStartingWith(service_->Log().Text(SiteOutage::EndText)).isEmpty(); },
            30000));

        EXPECT_EQ(told().size(), losses) << LogTexts().join('\n').toStdString();
        EXPECT_GT(RefusedInEndLines(losses), 0) << LogTexts().join('\n').toStdString();
        const QStringList watched = WatchedFiles();
        EXPECT_FALSE(watched.isEmpty());
        for (const QString& file : watched)
            EXPECT_TRUE(QFileInfo::exists(folder + '/' + file)) << file.toStdString();
        EXPECT_EQ(StaleLockTables(folder), QStringList());
        EXPECT_EQ(::access(QFile::encodeName(folder).constData(), R_OK | W_OK | X_OK), 0);
        QFileInfo made(folder);
        EXPECT_EQ(made.ownerId(), ::geteuid());

        service_.reset();
        ASSERT_TRUE(site_.Connection().open());
        EXPECT_EQ(DistinctFrameRows(), Controllers * Events);
        EXPECT_EQ(FrameRows(), Controllers * Events);
        site_.Connection().close();
        QString report;
        EXPECT_TRUE(DatabaseShutdown::Validate(site_.Location() + site_.FileName(), report))
            << report.toStdString();

        // The next case from an empty table and log.
        ASSERT_TRUE(site_.Connection().open());
        ASSERT_TRUE(site_.Exec("DELETE FROM T_EVENEMENTS_EVEN"));
        for (auto& controller : load_)
            controller.reset();
        load_.clear();
        QFile::remove(DataFolder() + "Tessaline.log");
        sequences_ = 0;
        QDir(folder + ".old").removeRecursively();
    }
}

} // namespace
} // namespace tess::test
