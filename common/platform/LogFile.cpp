#include "common/platform/LogFile.h"

#include "common/platform/FileProblems.h"
#include "common/platform/LinkSafeFolder.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tess {

namespace {

// Enough for a writer that finds the log rotated under it by another program, and then the
// new log rotated too.
constexpr int OpenAttempts = 4;

// Root's new log in another account's folder goes to that account, which writes the same log.
void GiveToFolderOwner(const LinkSafeFolder& folder, int fd) {
    struct stat owner {};
    if (::geteuid() == 0 && ::fstat(folder.Descriptor(), &owner) == 0 && owner.st_uid != 0)
        (void)::fchown(fd, owner.st_uid, owner.st_gid);
}

// A folder its group shares (`LinkSafeFolder::SharedGroup`): every program of the suite writes
// the same log there, so the log is written by the group too.
bool SharedByItsGroup(const LinkSafeFolder& folder) {
    return folder.SharedGroup().has_value();
}

// The log's mode: read by the group (the administrator reads the logs through it), and in a
// shared folder written by it too, whatever the program's umask. A log of this account's own made
// 0640 before is given it at its next line, so that the others' lines reach it from then on;
// nobody else's log is changed.
mode_t LogMode(bool shared) {
    return shared ? 0660 : 0640;
}

void SetMode(int fd, bool shared, bool created) {
    struct stat info {};
    if (created)
        (void)::fchmod(fd, LogMode(shared));
    else if (shared && ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() &&
             (info.st_mode & 07777) == 0640)
        (void)::fchmod(fd, 0660);
}

bool IsSameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A writer in the middle of its check and line holds the lock for a moment: so long is waited
// for it.
constexpr std::chrono::milliseconds LockWait(50);
constexpr std::chrono::milliseconds LockRetry(1);

// Set while another process keeps a log's lock past the wait: the lines after it do not wait
// again, until one of them takes the lock.
std::atomic<bool> lockKeptElsewhere{false};

// The lock of the log. Any account that may read the log may hold it, so it is waited for a
// moment only, and not at all while it is kept.
bool TakeLock(int fd) {
    const auto end = std::chrono::steady_clock::now() + LockWait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lockKeptElsewhere = false;
            return true;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || lockKeptElsewhere || std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(LockRetry);
    }
    lockKeptElsewhere = true;
    return false;
}

QString WriteProblem(const QString& path) {
    return QStringLiteral("write:") + path;
}

QString TurnOverProblem(const QString& path) {
    return QStringLiteral("turn-over:") + path;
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

// Told once while it lasts: a log that cannot be written says so where the program's output
// goes (the journal, under the service manager), since its own log cannot.
bool LogFile::Unwritten(int error) const {
    FileProblems::Tell(
        WriteProblem(path_),
        QStringLiteral("Journal non écrit : %1 : %2").arg(path_, LinkSafeFolder::Reason(error)));
    return false;
}

bool LogFile::AppendLine(const QByteArray& line) const {
    const QFileInfo info(path_);
    const LinkSafeFolder folder(info.absolutePath());
    if (!folder.IsOpen())
        return Unwritten(folder.Error());
    const QByteArray name = QFile::encodeName(info.fileName());
    const QByteArray previous = QFile::encodeName(PreviousPath(info.fileName()));
    const bool shared = SharedByItsGroup(folder);
    // Why the last attempt that met a turn-over could not open the log, told when none could.
    int turnedOver = EAGAIN;
    for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
        bool created = false;
        const FileDescriptor log = folder.OpenForAppend(name, LogMode(shared), &created);
        if (!log.IsOpen()) {
            // Turned over by another writer while it was being opened (the name gone, or another
            // file under it by the time it opened): the next attempt opens the new log.
            if (errno == ENOENT || errno == EAGAIN) {
                turnedOver = errno;
                continue;
            }
            return Unwritten(errno);
        }
        SetMode(log.Get(), shared, created);
        if (created)
            GiveToFolderOwner(folder, log.Get());
        // Held until the descriptor closes: another writer's check and line wait for this one.
        // When another process keeps it, the line goes in at the end all the same (an append
        // is whole), and the log turns over only past twice its bound: any account that may
        // read the log may keep its lock, and the log must not grow without end meanwhile.
        const bool locked = TakeLock(log.Get());
        struct stat opened {};
        struct stat named {};
        if (::fstat(log.Get(), &opened) != 0)
            return Unwritten(errno);
        // Renamed by another writer between the opening and the lock: the new log is the one.
        // Without the lock, a line that lands in the renamed log is not lost either.
        if (!folder.Stat(name, named) || !IsSameFile(opened, named)) {
            if (locked)
                continue;
            return Write(log.Get(), line);
        }
        const qint64 bound = locked ? limitBytes_ : 2 * limitBytes_;
        if (limitBytes_ > 0 && opened.st_size > 0 && opened.st_size + line.size() > bound) {
            if (folder.Rename(name, previous)) {
                FileProblems::Over(TurnOverProblem(path_));
                continue;
            }
            const int error = errno;
            // Something that cannot be replaced stands at the previous log's name (a folder), or
            // this account may not rename in the folder: the log starts again in its place
            // rather than grow past its bound.
            FileProblems::Tell(TurnOverProblem(path_),
                               QStringLiteral("Journal recommencé sans être renommé en %1 : %2")
                                   .arg(PreviousPath(path_), LinkSafeFolder::Reason(error)));
            if (::ftruncate(log.Get(), 0) != 0)
                return Unwritten(errno);
        }
        return Write(log.Get(), line);
    }
    return Unwritten(turnedOver);
}

bool LogFile::Write(int fd, const QByteArray& line) const {
    if (!LinkSafeFolder::WriteAll(fd, line))
        return Unwritten(errno);
    if (synced_ && ::fdatasync(fd) != 0)
        return Unwritten(errno);
    FileProblems::Over(WriteProblem(path_));
    return true;
}

} // namespace tess
