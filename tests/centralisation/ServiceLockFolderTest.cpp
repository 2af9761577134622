// The Firebird lock folder removed under the attached service: two lock tables must never share
// a database file, so the service stops acknowledging, detaches, tells it once and attaches
// again only through a folder that passes the checks.
#include "common/firebird/FirebirdEnvironment.h"
#include "tests/centralisation/LoadFixture.h"
#include "tests/support/DatabaseShutdown.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

    // The frames refused during the outage, as its end line counts them.
    int NumberOfEndLine() const {
        const QString head = service_->Log().Text(SiteOutage::EndText);
        const QStringList lines = LogStartingWith(head);
        return lines.size() == 1 ? lines[0].mid(head.size()).toInt() : -1;
    }

    QStringList WatchedFiles() {
        return service_->Database().Run(
            [](DatabaseSession& session) { return session.LockFolder().Files(); });
    }
};

// Removed (or replaced by another folder) while ten controllers send: one line names the
// folder, the frames meanwhile are answered "BUSY" (counted in the end line), the service
// attaches again through the folder at the path once it passes the checks, with no lock table of
// the folder lost left in the process; every event is stored once, none lost, and the site file
// validates clean.
TEST_F(ServiceLockFolderTest, LostUnderTheServiceItIsToldDetachedAndAttachedAnewWithoutLoss) {
    constexpr int Events = 30;
    const QString folder = QDir::cleanPath(FirebirdEnvironment::LockFolder());
    struct Case {
        const char* name;
        std::function<void()> lose;
    };
    const std::vector<Case> cases = {
        {"removed", [&] { ASSERT_TRUE(QDir(folder).removeRecursively()); }},
        {"replaced",
         [&] {
             ASSERT_TRUE(QDir().rename(folder, folder + ".old"));
             ASSERT_TRUE(
                 QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        // The test's own attachment would keep the old lock table in this process.
        site_.Connection().close();
        ASSERT_FALSE(WatchedFiles().isEmpty());
        ResendingController::Options options;
        options.events = Events;
        options.gapMs = 20;
        StartControllers(options);
        ASSERT_TRUE(WaitFor([&] { return TotalAcknowledged() >= Controllers * 2; }, 30000));

        const qsizetype before = LogTexts().size();
        c.lose();
        const auto told = [&] {
            QStringList lines;
            for (const QString& line : LogTexts().mid(before))
                if (line.contains(folder))
                    lines << line;
            return lines;
        };
        ASSERT_TRUE(WaitFor([&] { return !told().isEmpty(); }, 15000))
            << LogTexts().join('\n').toStdString();
        // As root the engine makes a missing folder anew for its own account, which root does
        // not take (refused, told in a line of its own): the administrator makes it root's.
        if (::geteuid() == 0 && !FirebirdEnvironment::CheckLockFolder(folder).isEmpty()) {
            ASSERT_TRUE(WaitFor([&] { return told().size() == 2; }, 15000));
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, 0), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
        }
        ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 60000))
            << TotalAcknowledged() << "\n"
            << LogTexts().join('\n').toStdString();
        ASSERT_TRUE(WaitFor(
            [&] { return !LogStartingWith(service_->Log().Text(SiteOutage::EndText)).isEmpty(); },
            30000));

        EXPECT_TRUE(told().value(0).startsWith(service_->Log().Text(SiteOutage::StartText)));
        EXPECT_TRUE(told().value(0).contains(
            service_->Log().Words(LockFolderWatch::LostText()).section('%', 0, 0)));
        EXPECT_GT(NumberOfEndLine(), 0);
        const QStringList watched = WatchedFiles();
        EXPECT_FALSE(watched.isEmpty());
        for (const QString& file : watched)
            EXPECT_TRUE(QFileInfo::exists(folder + '/' + file)) << file.toStdString();
        EXPECT_EQ(StaleLockTables(folder), QStringList());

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
