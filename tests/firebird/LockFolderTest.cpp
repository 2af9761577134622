// The lock folder check: the embedded engine writes its lock files by name in that folder,
// following links, so a folder another account can write or replace is refused.
#include "common/firebird/FirebirdEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using tess::FirebirdEnvironment;

namespace {

mode_t ModeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

TEST(LockFolder, RefusesALinkAFileAFolderOthersMayWriteAndOneOfAnotherAccount) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString base = scratch.path();
    // The folder a link would have the engine write into, kept empty.
    const QString target = base + "/target";
    ASSERT_TRUE(QDir().mkdir(target));
    ASSERT_TRUE(QFile::link(target, base + "/link"));
    QFile file(base + "/file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case {
        const char* name;
        mode_t mode;         // 0: as made by the case
        const char* refusal; // nullptr: accepted
    } cases[] = {
        {"own", 0755, nullptr},
        {"own-group-writable", 0770, nullptr},
        {"world-writable", 0777, "modifiable par tous"},
        {"sticky-world-writable", 01777, "modifiable par tous"},
        {"link", 0, "lien symbolique"},
        {"file", 0, "n'est pas un dossier"},
    };
    for (const Case& c : cases) {
        const QString path = base + "/" + c.name;
        if (c.mode) {
            ASSERT_TRUE(QDir().mkdir(path));
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        }
        const QString problem = FirebirdEnvironment::CheckLockFolder(path);
        if (c.refusal)
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.refusal)))
                << c.name << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.isEmpty()) << c.name << ": " << problem.toStdString();
    }
    EXPECT_TRUE(QDir(target).isEmpty());
    EXPECT_TRUE(QFileInfo(base + "/link").isSymLink());

    // A folder of another account; only root can give one away.
    if (::geteuid() == 0) {
        const QString other = base + "/other";
        ASSERT_TRUE(QDir().mkdir(other));
        ASSERT_EQ(::chown(QFile::encodeName(other).constData(), 65534, 65534), 0);
        EXPECT_TRUE(
            FirebirdEnvironment::CheckLockFolder(other).contains("appartient au compte 65534"));
    }
}

TEST(LockFolder, MakesAMissingFolderForThisAccountAloneOrItsGroup) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // Its parent is made too, as a trial run's new data folder.
    const QString folder = scratch.path() + "/Documents/firebird-lock";
    const mode_t mask = ::umask(0);
    const QString problem = FirebirdEnvironment::CheckLockFolder(folder);
    ::umask(mask);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    const mode_t mode = ModeOf(folder);
    EXPECT_TRUE(S_ISDIR(mode));
    // 0700, or 2770 when the group tessaline exists and this account may give it.
    EXPECT_TRUE((mode & 07777) == 0700 || (mode & 07777) == 02770) << std::oct << mode;
    EXPECT_EQ(QFileInfo(folder).ownerId(), ::geteuid());

    // A folder that cannot be made is refused with the system's reason.
    QFile file(scratch.path() + "/file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(FirebirdEnvironment::CheckLockFolder(file.fileName() + "/lock")
                    .startsWith(QString::fromUtf8("impossible à créer")));
}

} // namespace
