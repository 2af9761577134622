// The lock folder of an embedded attachment, watched: the folder and the engine's lock files of
// the process, held and recorded by inode, and told once removed or replaced.
#include "common/firebird/LockFolderWatch.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "tests/support/AttachedIsql.h"
#include "tests/support/TempFirebirdDatabase.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tess {
namespace {

using Change = LockFolderWatch::Change;

// Each case attaches, records, does what it does to the folder, checks, then lets the
// attachment go and puts a folder back for the next case.
TEST(LockFolderWatchTest, TellsTheFolderOrALockFileRemovedOrReplacedUnderAnAttachment) {
    test::TempFirebirdDatabase database;
    ASSERT_TRUE(database.IsCreated()) << database.Error().toStdString();
    const QString folder = QDir::cleanPath(FirebirdEnvironment::LockFolder());
    struct Case {
        const char* name;
        std::function<void(const QStringList& files)> act;
        Change expected;
    };
    const std::vector<Case> cases = {
        {"untouched", [](const QStringList&) {}, Change::None},
        {"folder removed", [&](const QStringList&) { QDir(folder).removeRecursively(); },
         Change::FolderGone},
        {"folder replaced",
         [&](const QStringList&) {
             QDir().rename(folder, folder + ".old");
             QDir().mkdir(folder);
         },
         Change::FolderReplaced},
        {"lock table removed",
         [&](const QStringList& files) {
             for (const QString& file : files)
                 if (file.startsWith("fb_lock_"))
                     QFile::remove(folder + '/' + file);
         },
         Change::FileGone},
        {"lock table replaced",
         [&](const QStringList& files) {
             for (const QString& file : files)
                 if (file.startsWith("fb_lock_")) {
                     QFile::rename(folder + '/' + file, folder + '/' + file + ".old");
                     QFile made(folder + '/' + file);
                     made.open(QIODevice::WriteOnly);
                 }
         },
         Change::FileReplaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockFolderWatch watch;
        {
            QSqlDatabase db = database.Open(QStringLiteral("watched"));
            ASSERT_TRUE(db.isOpen());
            watch.Record();
            ASSERT_TRUE(watch.IsHeld());
            const QStringList files = watch.Files();
            ASSERT_TRUE(files.filter("fb_lock_").size() == 1) << files.join(' ').toStdString();
            EXPECT_EQ(watch.Check(), Change::None);
            c.act(files);
            EXPECT_EQ(watch.Check(), c.expected);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("watched"));
        QDir(folder + ".old").removeRecursively();
        QDir().mkpath(folder);
    }
}

// A lock file that the engine let go with the last attachment of its database (removed, made
// anew by the next one) is not the process's any more: dropped, not told.
TEST(LockFolderWatchTest, ALockFileTheEngineLetGoIsDroppedNotTold) {
    test::TempFirebirdDatabase database;
    ASSERT_TRUE(database.IsCreated()) << database.Error().toStdString();
    LockFolderWatch watch;
    {
        QSqlDatabase db = database.Open(QStringLiteral("first"));
        ASSERT_TRUE(db.isOpen());
        watch.Record();
        ASSERT_FALSE(watch.Files().filter("fb_lock_").isEmpty());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("first"));
    EXPECT_EQ(watch.Check(), Change::None);
    EXPECT_TRUE(watch.Files().filter("fb_lock_").isEmpty());
}

// The name the engine gives the lock table of a database, which tells the other processes
// attached to it through another table.
TEST(LockFolderWatchTest, NamesTheLockTableOfADatabaseAsTheEngineDoes) {
    test::TempFirebirdDatabase database;
    ASSERT_TRUE(database.IsCreated()) << database.Error().toStdString();
    QSqlDatabase db = database.Open(QStringLiteral("named"));
    ASSERT_TRUE(db.isOpen());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(database.Path()).constData(), &info), 0);
    const QString folder = QDir::cleanPath(FirebirdEnvironment::LockFolder());
    EXPECT_TRUE(QFile::exists(
        folder + '/' +
        QString::fromLatin1(LockFolderWatch::LockTableName(info.st_dev, info.st_ino))));
    LockFolderWatch watch;
    EXPECT_EQ(watch.OtherTableHolder(database.Path()), 0);
}

// Another engine on the database is told by its lock table, not by a lock on the database file:
// a program that only holds `flock -s` on the file (any account that may read it may take one)
// is none; the machine's isql attached through a lock folder of its own is one.
TEST(LockFolderWatchTest, AnotherEngineIsToldByItsLockTableNotByALockOnTheFile) {
    test::TempFirebirdDatabase database;
    ASSERT_TRUE(database.IsCreated()) << database.Error().toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(database.Path()).constData(), &info), 0);
    QProcess locker;
    locker.start(QStringLiteral("flock"),
                 {QStringLiteral("-o"), QStringLiteral("-s"), database.Path(),
                  QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_TRUE(locker.waitForStarted(5000));
    const auto lockedBy = [&](qint64 pid) {
        for (const LockFolderWatch::HeldLock& lock : LockFolderWatch::HeldLocks())
            if (lock.device == info.st_dev && lock.inode == info.st_ino && lock.pid == pid)
                return true;
        return false;
    };
    ASSERT_TRUE(test::WaitFor([&] { return lockedBy(locker.processId()); }, 5000));
    LockFolderWatch watch;
    EXPECT_EQ(watch.OtherTableHolder(database.Path()), 0);
    locker.kill();
    locker.waitForFinished(5000);

    // An engine that attached through the folder, which was then moved away: its lock table is
    // no longer the one at the path.
    test::AttachedIsql other;
    ASSERT_TRUE(other.Attach(database.Path(), test::TempFirebirdDatabase::User,
                             test::TempFirebirdDatabase::Password));
    const QString folder = QDir::cleanPath(FirebirdEnvironment::LockFolder());
    ASSERT_TRUE(QDir().rename(folder, folder + ".moved"));
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_EQ(watch.OtherTableHolder(database.Path()), other.ProcessId());
    EXPECT_TRUE(other.Quit());
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().rename(folder + ".moved", folder));
}

// The holder of a lock is the process at its place in the lock line, not any number of it: a
// process that holds a byte-range lock whose offset equals this process's id makes this one no
// holder. The other process's lock line reads "lock:\t1: POSIX  ADVISORY  WRITE <its pid>
// <device>:<inode> <this pid> <this pid>".
TEST(LockFolderWatchTest, ALockWhoseRangeOffsetEqualsAPidMakesThatProcessNoHolder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("locked")));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    struct stat info {};
    ASSERT_EQ(::fstat(fd, &info), 0);
    const pid_t self = ::getpid();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = self;
        range.l_len = 1;
        const char done = ::fcntl(fd, F_SETLK, &range) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &done, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(fd);
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(done, 'y');
    const std::optional<LockFolderWatch::HeldLock> parsed = LockFolderWatch::ParseLockLine(
        QByteArray("lock:\t1: POSIX  ADVISORY  WRITE ") + QByteArray::number(child) +
        " 08:01:" + QByteArray::number(quint64(info.st_ino)) + " " + QByteArray::number(self) +
        " " + QByteArray::number(self));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->pid, child);
    EXPECT_EQ(parsed->inode, info.st_ino);
    // This process holds no lock on the file: it is named for want of a holder, never the
    // process whose range starts at its id.
    EXPECT_EQ(LockFolderWatch::LockHolder(self, info.st_dev, info.st_ino), self);
    // The other process's own lock is its own.
    EXPECT_EQ(LockFolderWatch::LockHolder(child, info.st_dev, info.st_ino), child);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(LockFolderWatchTest, OnlyAPathWithoutServerPrefixIsEmbedded) {
    EXPECT_TRUE(LockFolderWatch::IsEmbedded("/var/lib/tessaline/Tessaline.fdb"));
    EXPECT_FALSE(LockFolderWatch::IsEmbedded("127.0.0.1/3050:/var/lib/tessaline/Tessaline.fdb"));
    EXPECT_FALSE(LockFolderWatch::IsEmbedded("serveur:/srv/site.fdb"));
    EXPECT_FALSE(LockFolderWatch::IsEmbedded(""));
}

} // namespace
} // namespace tess
