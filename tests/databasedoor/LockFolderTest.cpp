// The engines' lock folder made again before each engine: removed, closed (mode 0), replaced by
// a link or by another account's folder; and the databases of the data folder back to their
// account alone.
#include "install/database-door/LockFolder.h"
#include "install/database-door/DatabaseModes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tess {
namespace {

// Reads the entry itself with lstat, so a link gives its own mode and not its target's. A path
// that can't be read gives 07777, which equals none of the modes expected below, so a file gone
// missing fails the comparison.
uint Mode(const QString& path) {
    struct stat seen {};
    return lstat(path.toLocal8Bit().constData(), &seen) == 0 ? seen.st_mode & 07777 : 07777;
}

// A link to a good folder fails here, since lstat sees the link and S_ISDIR is then false. The
// mode must be exactly 0700, special bits included.
bool IsOwnFolder(const QString& path) {
    struct stat seen {};
    return lstat(path.toLocal8Bit().constData(), &seen) == 0 && S_ISDIR(seen.st_mode) &&
           seen.st_uid == geteuid() && (seen.st_mode & 07777) == 0700;
}

// The cases share one path and run in order: each damages the folder that the previous Ensure
// left, so a case added here must start from a sound folder.
TEST(LockFolderTest, MadeAgainWhateverBecameOfIt) {
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    const QString lock = state.filePath("lock");
    const QString elsewhere = state.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // Differs from the 0700 given to the lock folder, so a mode change made through the link would
    // show in the check at the end.
    chmod(elsewhere.toLocal8Bit().constData(), 0750);
    const struct {
        const char* name;
        std::function<void()> damage;
        LockFolder::Outcome outcome;
        // Only root can give a folder away.
        bool asRoot = false;
    } cases[] = {
        {"in place", [] {}, LockFolder::Outcome::InPlace},
        {"removed", [&] { QDir(lock).removeRecursively(); }, LockFolder::Outcome::Made},
        {"mode 0", [&] { chmod(lock.toLocal8Bit().constData(), 0); },
         LockFolder::Outcome::ModeRestored},
        {"group may write", [&] { chmod(lock.toLocal8Bit().constData(), 0770); },
         LockFolder::Outcome::ModeRestored},
        {"a link",
         [&] {
             // The folder has to go first, as a link can't be made over an existing name.
             QDir(lock).removeRecursively();
             QFile::link(elsewhere, lock);
         },
         LockFolder::Outcome::Replaced},
        {"a file",
         [&] {
             QDir(lock).removeRecursively();
             QFile file(lock);
             file.open(QIODevice::WriteOnly);
         },
         LockFolder::Outcome::Replaced},
        {"another account's folder",
         [&] {
             QDir(lock).removeRecursively();
             QDir().mkdir(lock);
             (void)!chown(lock.toLocal8Bit().constData(), 65534, 65534);
         },
         LockFolder::Outcome::Replaced, true},
    };
    QString what;
    // Nothing is there yet, so the first call makes the folder that the "in place" case then
    // finds.
    ASSERT_EQ(LockFolder::Ensure(lock, what), LockFolder::Outcome::Made);
    int replaced = 0;
    for (const auto& item : cases) {
        if (item.asRoot && geteuid() != 0)
            continue;
        // Counted after the skip, so the total covers only the cases run: 2 for an ordinary
        // account, 3 for root.
        replaced += item.outcome == LockFolder::Outcome::Replaced;
        item.damage();
        what.clear();
        EXPECT_EQ(LockFolder::Ensure(lock, what), item.outcome)
            << item.name << ": " << what.toStdString();
        EXPECT_TRUE(IsOwnFolder(lock)) << item.name;
        // A message is due exactly when something was changed; the clear above keeps an earlier
        // case's text from passing for this one's.
        EXPECT_EQ(what.isEmpty(), item.outcome == LockFolder::Outcome::InPlace) << item.name;
    }
    // What stood in the folder's place was moved aside, never followed: the link's target is
    // as it was.
    EXPECT_EQ(Mode(elsewhere), 0750u) << Mode(elsewhere);
    EXPECT_EQ(
        QDir(state.path()).entryList({"lock.replaced-*"}, QDir::AllEntries | QDir::System).size(),
        replaced);
}

TEST(LockFolderTest, AFolderWhoseParentIsGoneIsAFailureSaid) {
    QTemporaryDir state;
    QString what;
    EXPECT_EQ(LockFolder::Ensure(state.filePath("gone/lock"), what), LockFolder::Outcome::Failed);
    EXPECT_FALSE(what.isEmpty());
}

TEST(DatabaseModesTest, TheAccountsDatabasesGoBackToItAloneAndNothingElse) {
    QTemporaryDir data;
    QTemporaryDir outside;
    // The mode is set after the file is made, since the umask would otherwise alter it.
    const auto make = [](const QString& path, uint mode) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.close();
        chmod(path.toLocal8Bit().constData(), mode);
    };
    make(data.filePath("site.fdb"), 0660);
    make(data.filePath("SITE2.FDB"), 0644);
    make(data.filePath("own.fdb"), 0600);
    make(data.filePath("notes.txt"), 0660);
    make(outside.filePath("target.fdb"), 0660);
    QFile::link(outside.filePath("target.fdb"), data.filePath("link.fdb"));
    // Only site.fdb and SITE2.FDB count: own.fdb is already at 0600, notes.txt has another
    // extension and link.fdb is a link.
    EXPECT_EQ(DatabaseModes::Restore(data.path()), 2);
    EXPECT_EQ(Mode(data.filePath("site.fdb")), 0600u);
    EXPECT_EQ(Mode(data.filePath("SITE2.FDB")), 0600u);
    EXPECT_EQ(Mode(data.filePath("own.fdb")), 0600u);
    EXPECT_EQ(Mode(data.filePath("notes.txt")), 0660u);
    EXPECT_EQ(Mode(outside.filePath("target.fdb")), 0660u);
    // A folder that doesn't exist gives -1, distinct from 0 for nothing to change.
    EXPECT_EQ(DatabaseModes::Restore(data.filePath("missing")), -1);
}

} // namespace
} // namespace tess
