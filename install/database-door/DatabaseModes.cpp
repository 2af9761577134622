/*
 * Strips group and other permission bits from the caller's own `.fdb` files in one folder level.
 * An entry goes through a name filter, a look by name and a second look through its open
 * descriptor; failing one skips that entry and the walk goes on.
 */
#include "install/database-door/DatabaseModes.h"

#include <QByteArray>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

int DatabaseModes::Restore(const QString& dataFolder) {
    const int folder =
        open(dataFolder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return -1;
    // The stream owns the duplicate and closedir ends it, while `folder` stays open for fstatat
    // and openat.
    DIR* entries = fdopendir(dup(folder));
    if (!entries) {
        close(folder);
        return -1;
    }
    int changed = 0;
    const uid_t self = geteuid();
    while (const dirent* entry = readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (!name.toLower().endsWith(".fdb"))
            continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue;
        // Looked at by name first, nothing opened: another account's files, and the account's
        // own that are as they should be, cost one look each.
        struct stat named {};
        if (fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode) || named.st_uid != self || (named.st_mode & 077) == 0)
            continue;
        // O_NONBLOCK keeps the open from hanging if a FIFO took the name since the look.
        const int file = openat(folder, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (file < 0)
            continue;
        struct stat seen {};
        // Same inode and device as the name showed; 0660 & 07700 gives 0600.
        if (fstat(file, &seen) == 0 && S_ISREG(seen.st_mode) && seen.st_uid == self &&
            seen.st_ino == named.st_ino && seen.st_dev == named.st_dev &&
            (seen.st_mode & 077) != 0 && fchmod(file, seen.st_mode & 07700) == 0)
            ++changed;
        close(file);
    }
    closedir(entries);
    close(folder);
    return changed;
}

} // namespace tess
