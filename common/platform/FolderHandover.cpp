#include "common/platform/FolderHandover.h"

#include "common/platform/FileDescriptor.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tess {

namespace {

QString Why(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString Joined(const QString& parent, const QByteArray& name) {
    return parent + QLatin1Char('/') + QFile::decodeName(name);
}

// The folder's access and default ACLs removed: its mode alone says who may reach it. A file
// system without ACLs has none to remove.
bool RemoveAcls(int fd) {
    for (const char* acl : {"system.posix_acl_access", "system.posix_acl_default"})
        if (::fremovexattr(fd, acl) != 0 && errno != ENODATA && errno != ENOTSUP)
            return false;
    return true;
}

// The entry held by `node` (an O_PATH descriptor of anything but a link) without its ACLs, in
// the mode given: through its name in /proc/self/fd, which leads to that very entry whatever
// happens to its names meanwhile (an O_PATH descriptor takes neither fchmod nor fremovexattr).
bool MadePrivate(int node, mode_t mode) {
    const QByteArray held = "/proc/self/fd/" + QByteArray::number(node);
    for (const char* acl : {"system.posix_acl_access", "system.posix_acl_default"})
        if (::removexattr(held.constData(), acl) != 0 && errno != ENODATA && errno != ENOTSUP)
            return false;
    return ::chmod(held.constData(), mode) == 0;
}

// The names in the folder, "." and ".." left out; false when it could not be read.
bool Names(int folder, QList<QByteArray>& names) {
    const int listed = ::dup(folder);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    ::rewinddir(entries);
    errno = 0;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name = entry->d_name;
        if (name != "." && name != "..")
            names << name;
    }
    const bool read = errno == 0;
    ::closedir(entries);
    return read;
}

} // namespace

void FolderHandover::Leave(const QString& path, const QString& why, const Tell& tell) {
    ++notHanded_;
    if (tell)
        tell(QStringLiteral("not handed over (%1): %2").arg(why, path));
}

mode_t FolderHandover::BelowMode(mode_t mode) const {
    return Private() ? (mode & 0700) : (mode & 07777 & ~(S_IWGRP | S_IWOTH));
}

bool FolderHandover::HandFolder(int fd, const struct stat& info, mode_t mode, const QString& path,
                                const Tell& tell) {
    if (!RemoveAcls(fd) || ::fchown(fd, owner_, group_) != 0 || ::fchmod(fd, mode) != 0) {
        Leave(path, Why(errno), tell);
        return false;
    }
    if (info.st_uid != owner_ || info.st_gid != group_ || (info.st_mode & 07777) != mode)
        ++handed_;
    return true;
}

bool FolderHandover::Run(int folder, const QString& path, const Tell& tell) {
    handed_ = 0;
    notHanded_ = 0;
    // "." of the descriptor given: the same folder, opened for reading.
    const FileDescriptor top(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!top.IsOpen() || ::fstat(top.Get(), &info) != 0) {
        Leave(path, Why(errno), tell);
        return false;
    }
    device_ = info.st_dev;
    const mode_t mode = topMode_ ? *topMode_ : (info.st_mode & 07777 & ~(S_IWGRP | S_IWOTH));
    if (!HandFolder(top.Get(), info, mode, path, tell))
        return false;
    Walk(top.Get(), path, 0, tell);
    return notHanded_ == 0;
}

void FolderHandover::Walk(int folder, const QString& path, int depth, const Tell& tell) {
    // The folder is the account's alone already: nobody else changes the names read here.
    QList<QByteArray> names;
    if (!Names(folder, names)) {
        Leave(path, QStringLiteral("its entries could not be read: %1").arg(Why(errno)), tell);
        return;
    }
    for (const QByteArray& name : names)
        HandEntry(folder, name, Joined(path, name), depth, tell);
}

void FolderHandover::HandEntry(int folder, const QByteArray& name, const QString& path, int depth,
                               const Tell& tell) {
    struct stat entry {};
    if (::fstatat(folder, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            Leave(path, Why(errno), tell);
        return;
    }
    if (S_ISDIR(entry.st_mode)) {
        const FileDescriptor sub(
            ::openat(folder, name.constData(),
                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (!sub.IsOpen() || ::fstat(sub.Get(), &info) != 0)
            return Leave(path, Why(errno), tell);
        if (info.st_dev != device_)
            return Leave(path, QStringLiteral("on another file system"), tell);
        if (depth >= MaxDepth)
            return Leave(path, QStringLiteral("more than %1 folders deep").arg(MaxDepth), tell);
        if (HandFolder(sub.Get(), info, BelowMode(info.st_mode), path, tell))
            Walk(sub.Get(), path, depth + 1, tell);
        return;
    }
    // Anything else, held without following it: a link is the link itself.
    const FileDescriptor node(::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!node.IsOpen() || ::fstat(node.Get(), &info) != 0)
        return Leave(path, Why(errno), tell);
    const bool owned = info.st_uid == owner_ && info.st_gid == group_;
    // A link's own mode means nothing; anything else keeps only its owner's rights when the
    // hand-over is private.
    const bool opened =
        Private() && !S_ISLNK(info.st_mode) && (info.st_mode & 07777) != BelowMode(info.st_mode);
    if (owned && !opened)
        return;
    if (info.st_dev != device_)
        return Leave(path, QStringLiteral("on another file system"), tell);
    if (info.st_nlink != 1)
        return Leave(
            path, QStringLiteral("a file of %1 names, which may lie anywhere").arg(info.st_nlink),
            tell);
    if (!owned && ::fchownat(node.Get(), "", owner_, group_, AT_EMPTY_PATH) != 0)
        return Leave(path, Why(errno), tell);
    // After the owner's change, which takes a file's setuid and setgid bits away.
    if (Private() && !S_ISLNK(info.st_mode) && !MadePrivate(node.Get(), BelowMode(info.st_mode)))
        return Leave(path, Why(errno), tell);
    ++handed_;
}

} // namespace tess
