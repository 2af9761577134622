#include "common/platform/LinkSafeFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tess {

namespace {

// As the kernel's own bound on links followed in one path.
constexpr int MaxLinks = 40;
// How often a lock held elsewhere is tried again until its deadline.
constexpr std::chrono::milliseconds LockRetry(20);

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

// Which files with more than one name a call takes.
enum class Names {
    One, // a file of one name only: what is written in it would reach every other name
    Own, // a file of root's or this account's, whatever its names: read, or replaced by a rename
         // that leaves the other names with the old bytes
};

// Why what stands under a name is not a file the programs open: 0 when it is one.
int Refusal(const struct stat& st, Names names = Names::One) {
    if (S_ISLNK(st.st_mode))
        return ELOOP;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return ENXIO;
    if (st.st_nlink != 1 && (names == Names::One || !IsTrustedAccount(st.st_uid)))
        return EMLINK;
    return 0;
}

bool IsSameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether this account is in `group`, as its primary or a supplementary group.
bool IsInGroup(gid_t group) {
    if (::getegid() == group)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int read = ::getgroups(count, groups.data());
    return read > 0 &&
           std::find(groups.begin(), groups.begin() + read, group) != groups.begin() + read;
}

// A file the programs write into or replace keeping its owner: root's, this account's or the
// folder owner's (the service's account, whose folder it is). In a folder its group shares
// (setgid: the installed data folder), a file of that group is the group's, written alike by
// the folder's owner and the members (whose settings and logs those files are), never by root,
// who is no member. Another account's file under the name would take the program's lines, or
// hand the rewritten file to that account.
int OwnerRefusal(int folder, const struct stat& file) {
    if (IsTrustedAccount(file.st_uid))
        return 0;
    struct stat owner {};
    if (::fstat(folder, &owner) != 0)
        return EPERM;
    if (owner.st_uid == file.st_uid)
        return 0;
    if (::geteuid() != 0 && (owner.st_mode & S_ISGID) && file.st_gid == owner.st_gid &&
        IsInGroup(owner.st_gid))
        return 0;
    return EPERM;
}

// Checks what was opened: a regular file of one name, and (when `before` is given) the one
// looked at before the opening. The descriptor is closed otherwise, errno the reason.
FileDescriptor Checked(FileDescriptor fd, const struct stat* before = nullptr,
                       Names names = Names::One) {
    if (!fd.IsOpen())
        return fd;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        return FileDescriptor();
    int refusal = Refusal(st, names);
    if (!refusal && before && !IsSameFile(st, *before))
        refusal = EAGAIN;
    if (refusal) {
        fd.Close();
        errno = refusal;
    }
    return fd;
}

// Reads up to `bytes` from the descriptor's position; false on an error.
bool ReadUpTo(int fd, qint64 bytes, QByteArray& into) {
    into.clear();
    char buffer[65536];
    while (into.size() < bytes) {
        const size_t wanted =
            static_cast<size_t>(std::min<qint64>(sizeof buffer, bytes - into.size()));
        const ssize_t got = ::read(fd, buffer, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        into.append(buffer, static_cast<qsizetype>(got));
    }
    return true;
}

} // namespace

LinkSafeFolder::LinkSafeFolder(const QString& folder, Missing missing, mode_t mode)
    : path_(QFileInfo(folder).absoluteFilePath()) {
    Open(OpenRoot(), QFile::encodeName(path_), missing, mode);
}

LinkSafeFolder::LinkSafeFolder(const LinkSafeFolder& parent, const QByteArray& name,
                               Missing missing, mode_t mode)
    : path_(parent.path_ + '/' + QFile::decodeName(name)) {
    if (!parent.IsOpen()) {
        Fail(parent.error_);
        return;
    }
    if (name.isEmpty() || name.contains('/') || name == "..") {
        Fail(EINVAL);
        return;
    }
    Open(::fcntl(parent.Descriptor(), F_DUPFD_CLOEXEC, 0), name, missing, mode);
}

void LinkSafeFolder::Open(int start, const QByteArray& path, Missing missing, mode_t mode) {
    fd_ = FileDescriptor(start);
    if (!fd_.IsOpen())
        return Fail(errno);
    std::deque<QByteArray> rest;
    PushFront(rest, path);
    int links = 0;
    while (!rest.empty()) {
        const QByteArray part = rest.front();
        rest.pop_front();
        struct stat entry {};
        if (::fstatat(fd_.Get(), part.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || missing != Missing::Create || part == "..")
                return Fail(errno);
            // Made by another program meanwhile: taken as it stands, checked as any other.
            if ((::mkdirat(fd_.Get(), part.constData(), mode) != 0 && errno != EEXIST) ||
                ::fstatat(fd_.Get(), part.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
                return Fail(errno);
        }
        if (S_ISLNK(entry.st_mode)) {
            struct stat here {};
            if (++links > MaxLinks || ::fstat(fd_.Get(), &here) != 0 || !MayFollow(here, entry))
                return Fail(ELOOP);
            char target[PATH_MAX];
            const ssize_t size = ::readlinkat(fd_.Get(), part.constData(), target, sizeof target);
            if (size <= 0 || size == static_cast<ssize_t>(sizeof target))
                return Fail(size < 0 ? errno : ENAMETOOLONG);
            const QByteArray targetPath(target, static_cast<qsizetype>(size));
            PushFront(rest, targetPath);
            if (targetPath.startsWith('/')) {
                fd_ = FileDescriptor(OpenRoot());
                if (!fd_.IsOpen())
                    return Fail(errno);
            }
            continue;
        }
        // Replaced by a link since it was looked at: O_NOFOLLOW refuses it.
        FileDescriptor next(
            ::openat(fd_.Get(), part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.IsOpen())
            return Fail(errno);
        fd_ = std::move(next);
        struct stat opened {};
        if (::fstat(fd_.Get(), &opened) != 0 || !S_ISDIR(opened.st_mode))
            return Fail(ENOTDIR);
    }
}

void LinkSafeFolder::Fail(int error) {
    fd_.Close();
    error_ = error;
    errno = error;
}

QString LinkSafeFolder::Reason(int error) {
    switch (error) {
    case ELOOP:
        return QStringLiteral("lien symbolique refusé");
    case EISDIR:
        return QStringLiteral("un dossier à la place du fichier");
    case ENXIO:
        return QStringLiteral("fichier spécial (tube nommé, socket ou périphérique) refusé");
    case EMLINK:
        return QStringLiteral("fichier à plusieurs noms (lien physique) refusé");
    case EFBIG:
        return QStringLiteral("fichier trop grand");
    case ETIMEDOUT:
        return QStringLiteral("verrou tenu par un autre programme");
    case EPERM:
        return QStringLiteral("fichier d'un autre compte refusé");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

bool LinkSafeFolder::Stat(const QByteArray& name, struct stat& st) const {
    if (!IsOpen()) {
        errno = error_;
        return false;
    }
    return ::fstatat(Descriptor(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

FileDescriptor LinkSafeFolder::OpenForRead(const QByteArray& name) const {
    // Looked at before it is opened: a device is never opened, whatever opening it would do.
    struct stat before {};
    if (!Stat(name, before))
        return FileDescriptor();
    if (const int refusal = Refusal(before, Names::Own)) {
        errno = refusal;
        return FileDescriptor();
    }
    return Checked(
        FileDescriptor(::openat(Descriptor(), name.constData(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)),
        &before, Names::Own);
}

std::optional<QByteArray> LinkSafeFolder::Read(const QByteArray& name, qint64 maxBytes) const {
    const FileDescriptor fd = OpenForRead(name);
    if (!fd.IsOpen())
        return std::nullopt;
    QByteArray bytes;
    // One byte past the bound tells a file that grew past it since it was looked at.
    if (!ReadUpTo(fd.Get(), maxBytes + 1, bytes))
        return std::nullopt;
    if (bytes.size() > maxBytes) {
        errno = EFBIG;
        return std::nullopt;
    }
    return bytes;
}

std::optional<QByteArray> LinkSafeFolder::ReadTail(const QByteArray& name, qint64 maxBytes) const {
    const FileDescriptor fd = OpenForRead(name);
    struct stat st {};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0)
        return std::nullopt;
    if (st.st_size > maxBytes && ::lseek(fd.Get(), st.st_size - maxBytes, SEEK_SET) < 0)
        return std::nullopt;
    QByteArray bytes;
    if (!ReadUpTo(fd.Get(), maxBytes, bytes))
        return std::nullopt;
    return bytes;
}

FileDescriptor LinkSafeFolder::OpenForAppend(const QByteArray& name, mode_t mode,
                                             bool* created) const {
    if (created)
        *created = false;
    if (!IsOpen()) {
        errno = error_;
        return FileDescriptor();
    }
    // O_EXCL creates nothing through a link, a dangling one included; O_NOFOLLOW opens none.
    // O_NONBLOCK: a named pipe planted under the name must not hold the program.
    constexpr int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    FileDescriptor fd(::openat(Descriptor(), name.constData(), flags | O_CREAT | O_EXCL, mode));
    if (fd.IsOpen()) {
        if (created)
            *created = true;
        return Checked(std::move(fd));
    }
    if (errno != EEXIST)
        return fd;
    struct stat before {};
    if (!Stat(name, before))
        return FileDescriptor();
    int refusal = Refusal(before);
    if (!refusal)
        refusal = OwnerRefusal(Descriptor(), before);
    if (refusal) {
        errno = refusal;
        return FileDescriptor();
    }
    return Checked(FileDescriptor(::openat(Descriptor(), name.constData(), flags)), &before);
}

FileDescriptor LinkSafeFolder::CreateNew(const QByteArray& name, mode_t mode) const {
    if (!IsOpen()) {
        errno = error_;
        return FileDescriptor();
    }
    return Checked(
        FileDescriptor(::openat(Descriptor(), name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode)));
}

std::optional<gid_t> LinkSafeFolder::SharedGroup() const {
    struct stat info {};
    if (!IsOpen() || ::fstat(Descriptor(), &info) != 0 || !(info.st_mode & S_ISGID) ||
        !(info.st_mode & S_IWGRP))
        return std::nullopt;
    return info.st_gid;
}

bool LinkSafeFolder::Rewrite(const QByteArray& name, const QByteArray& bytes, mode_t newMode,
                             const Prepare& prepare) const {
    struct stat old {};
    const bool replaces = Stat(name, old);
    if (!replaces && errno != ENOENT)
        return false;
    if (replaces) {
        int refusal = Refusal(old, Names::Own);
        if (!refusal)
            refusal = OwnerRefusal(Descriptor(), old);
        if (refusal) {
            errno = refusal;
            return false;
        }
    }
    QByteArray temporary;
    FileDescriptor fd;
    for (int attempt = 0; attempt < 16 && !fd.IsOpen(); ++attempt) {
        temporary = name + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        fd = CreateNew(temporary, replaces ? 0600 : newMode & ~static_cast<mode_t>(S_IWOTH));
        if (!fd.IsOpen() && errno != EEXIST)
            return false;
    }
    if (!fd.IsOpen())
        return false;
    if (prepare)
        prepare(fd.Get(), replaces ? &old : nullptr);
    // Whatever the old file's mode was, no other account may write the new one.
    struct stat made {};
    if (::fstat(fd.Get(), &made) != 0 ||
        ((made.st_mode & S_IWOTH) && ::fchmod(fd.Get(), made.st_mode & 07775) != 0)) {
        const int error = errno;
        fd.Close();
        ::unlinkat(Descriptor(), temporary.constData(), 0);
        errno = error;
        return false;
    }
    bool done = WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0;
    const int descriptor = fd.Release();
    done = ::close(descriptor) == 0 && done;
    if (done &&
        ::renameat(Descriptor(), temporary.constData(), Descriptor(), name.constData()) == 0)
        return true;
    const int error = errno;
    ::unlinkat(Descriptor(), temporary.constData(), 0);
    errno = error;
    return false;
}

FileDescriptor LinkSafeFolder::Lock(const QByteArray& name, std::chrono::milliseconds deadline,
                                    mode_t mode) const {
    if (!IsOpen()) {
        errno = error_;
        return FileDescriptor();
    }
    // A lock needs no more than reading: an account that may read the file takes it.
    FileDescriptor fd = Checked(FileDescriptor(
        ::openat(Descriptor(), name.constData(),
                 O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode)));
    if (!fd.IsOpen())
        return fd;
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0)
            return fd;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return FileDescriptor();
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            fd.Close();
            errno = ETIMEDOUT;
            return fd;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, LockRetry));
    }
}

bool LinkSafeFolder::Rename(const QByteArray& from, const QByteArray& to) const {
    if (!IsOpen()) {
        errno = error_;
        return false;
    }
    return ::renameat(Descriptor(), from.constData(), Descriptor(), to.constData()) == 0;
}

bool LinkSafeFolder::Remove(const QByteArray& name) const {
    struct stat st {};
    if (!Stat(name, st))
        return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    return ::unlinkat(Descriptor(), name.constData(), 0) == 0;
}

QList<QByteArray> LinkSafeFolder::List(const QByteArray& suffix) const {
    QList<QByteArray> names;
    if (!IsOpen()) {
        errno = error_;
        return names;
    }
    const int fd = ::openat(Descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && name.endsWith(suffix))
            names << name;
    }
    ::closedir(dir);
    return names;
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
