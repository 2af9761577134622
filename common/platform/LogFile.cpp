#include "common/platform/LogFile.h"

#include "common/platform/LinkSafeFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

// Enough for a writer that finds the log rotated under it by another program, and then the
// new log rotated too.
constexpr int OpenAttempts = 4;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Root's new log in another account's folder goes to that account, which writes the same log.
void GiveToFolderOwner(const LinkSafeFolder& folder, int fd) {
    struct stat owner {};
    if (::geteuid() == 0 && ::fstat(folder.Descriptor(), &owner) == 0 && owner.st_uid != 0)
        (void)::fchown(fd, owner.st_uid, owner.st_gid);
}

bool IsSameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

QString LogFile::FormatLine(const QString& text, const QDateTime& when) {
    return when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + '\t' + text + "\r\n";
}

bool LogFile::Append(const QString& text) const {
    return Append(text, QDateTime::currentDateTime());
}

bool LogFile::Append(const QString& text, const QDateTime& when) const {
    try {
        return AppendLine(FormatLine(text, when).toUtf8());
    } catch (...) {
        return false;
    }
}

bool LogFile::AppendLine(const QByteArray& line) const {
    const QFileInfo info(path_);
    const LinkSafeFolder folder(info.absolutePath());
    if (!folder.IsOpen())
        return false;
    const QByteArray name = QFile::encodeName(info.fileName());
    const QByteArray previous = QFile::encodeName(PreviousPath(info.fileName()));
    for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
        bool created = false;
        const Descriptor log(folder.OpenForAppend(name, 0640, &created));
        if (log.Get() < 0)
            return false;
        if (created)
            GiveToFolderOwner(folder, log.Get());
        // Held until the descriptor closes: another writer's check and line wait for this one.
        while (::flock(log.Get(), LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(log.Get(), &opened) != 0)
            return false;
        // Renamed by another writer between the opening and the lock: the new log is the one.
        if (::fstatat(folder.Descriptor(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !IsSameFile(opened, named))
            continue;
        if (limitBytes_ > 0 && opened.st_size > 0 && opened.st_size + line.size() > limitBytes_ &&
            ::renameat(folder.Descriptor(), name.constData(), folder.Descriptor(),
                       previous.constData()) == 0)
            continue;
        // A log that cannot be renamed (a folder this account may not change) grows on rather
        // than losing its lines.
        return LinkSafeFolder::WriteAll(log.Get(), line);
    }
    return false;
}

} // namespace tess
