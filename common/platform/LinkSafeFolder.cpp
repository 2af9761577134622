#include "common/platform/LinkSafeFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

// As the kernel's own bound on links followed in one path.
constexpr int MaxLinks = 40;

bool IsTrustedAccount(uid_t uid) {
    return uid == 0 || uid == ::geteuid();
}

// A link placed in `folder` may be followed: nobody but root and this account could have put it
// there, or, in a sticky folder, nobody but its owner may replace it.
bool MayFollow(const struct stat& folder, const struct stat& link) {
    if (!IsTrustedAccount(folder.st_uid))
        return false;
    if (!(folder.st_mode & (S_IWGRP | S_IWOTH)))
        return true;
    return (folder.st_mode & S_ISVTX) && IsTrustedAccount(link.st_uid);
}

void PushFront(std::deque<QByteArray>& rest, const QByteArray& path) {
    const QList<QByteArray> parts = path.split('/');
    for (auto part = parts.crbegin(); part != parts.crend(); ++part)
        if (!part->isEmpty() && *part != ".")
            rest.push_front(*part);
}

int OpenRoot() {
    return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

LinkSafeFolder::LinkSafeFolder(const QString& folder) {
    Open(folder);
}

void LinkSafeFolder::Open(const QString& folder) {
    std::deque<QByteArray> rest;
    PushFront(rest, QFile::encodeName(QFileInfo(folder).absoluteFilePath()));
    fd_ = OpenRoot();
    if (fd_ < 0)
        return Fail(errno);
    int links = 0;
    while (!rest.empty()) {
        const QByteArray part = rest.front();
        rest.pop_front();
        struct stat entry {};
        if (::fstatat(fd_, part.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            return Fail(errno);
        if (S_ISLNK(entry.st_mode)) {
            struct stat here {};
            if (++links > MaxLinks || ::fstat(fd_, &here) != 0 || !MayFollow(here, entry))
                return Fail(ELOOP);
            char target[PATH_MAX];
            const ssize_t size = ::readlinkat(fd_, part.constData(), target, sizeof target);
            if (size <= 0 || size == static_cast<ssize_t>(sizeof target))
                return Fail(size < 0 ? errno : ENAMETOOLONG);
            const QByteArray path(target, static_cast<qsizetype>(size));
            PushFront(rest, path);
            if (path.startsWith('/')) {
                ::close(fd_);
                fd_ = OpenRoot();
                if (fd_ < 0)
                    return Fail(errno);
            }
            continue;
        }
        // Replaced by a link since it was looked at: O_NOFOLLOW refuses it.
        const int next =
            ::openat(fd_, part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return Fail(errno);
        ::close(fd_);
        fd_ = next;
        struct stat opened {};
        if (::fstat(fd_, &opened) != 0 || !S_ISDIR(opened.st_mode))
            return Fail(ENOTDIR);
    }
}

LinkSafeFolder::~LinkSafeFolder() {
    if (fd_ >= 0)
        ::close(fd_);
}

void LinkSafeFolder::Fail(int error) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    error_ = error;
}

int LinkSafeFolder::OpenForAppend(const QByteArray& name, mode_t mode, bool* created) const {
    if (created)
        *created = false;
    if (fd_ < 0) {
        errno = error_;
        return -1;
    }
    // O_EXCL creates nothing through a link, a dangling one included; O_NOFOLLOW opens none.
    // O_NONBLOCK: a named pipe planted under the name must not hold the program.
    constexpr int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(fd_, name.constData(), flags | O_CREAT | O_EXCL, mode);
    if (fd >= 0) {
        if (created)
            *created = true;
    } else if (errno == EEXIST) {
        fd = ::openat(fd_, name.constData(), flags);
    }
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

bool LinkSafeFolder::WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace tess
