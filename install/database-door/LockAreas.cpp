#include "install/database-door/LockAreas.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

QString LockAreas::Held(int folderFd) {
    if (folderFd < 0)
        return QString();
    const int listFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return QString();
    DIR* entries = fdopendir(listFd);
    if (!entries) {
        ::close(listFd);
        return QString();
    }
    QString held;
    while (const dirent* entry = readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith("fb") || (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN))
            continue;
        // Opened without following a link and without waiting on anything; the exclusive lock
        // is let go at once (no engine starts while the door looks).
        const int fd = openat(dirfd(entries), name.constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            // Gone meanwhile: nothing holds it. Anything else (another account's file, a link
            // put in its place) cannot be told free: held, so that the folder is made anew.
            if (errno == ENOENT)
                continue;
            held = QFile::decodeName(name);
            break;
        }
        struct stat file {};
        const bool locked = fstat(fd, &file) == 0 && S_ISREG(file.st_mode) &&
                            flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        if (locked) {
            held = QFile::decodeName(name);
            break;
        }
    }
    closedir(entries);
    return held;
}

} // namespace tess
