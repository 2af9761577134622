// The lock folder of an embedded attachment, watched: the folder and the engine's lock files of
// the process, held and recorded by inode, and told once removed or replaced.
#include "common/firebird/LockFolderWatch.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "tests/support/TempFirebirdDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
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

TEST(LockFolderWatchTest, OnlyAPathWithoutServerPrefixIsEmbedded) {
    EXPECT_TRUE(LockFolderWatch::IsEmbedded("/var/lib/tessaline/Tessaline.fdb"));
    EXPECT_FALSE(LockFolderWatch::IsEmbedded("127.0.0.1/3050:/var/lib/tessaline/Tessaline.fdb"));
    EXPECT_FALSE(LockFolderWatch::IsEmbedded("serveur:/srv/site.fdb"));
    EXPECT_FALSE(LockFolderWatch::IsEmbedded(""));
}

} // namespace
} // namespace tess
