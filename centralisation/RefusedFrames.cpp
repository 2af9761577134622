#include "centralisation/RefusedFrames.h"

#include "centralisation/ControllerEventFrame.h"
#include "common/platform/LinkSafeFolder.h"
#include "common/platform/LogFile.h"

#include <QDateTime>
#include <QFile>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

const QLatin1String FrameMarker(" ; trame : ");
constexpr mode_t KeptFileMode = 0640;

int ByteAt(const QByteArray& frame, int i) {
    return i < frame.size() ? int(quint8(frame[i])) : 0;
}

// Why the file of the kept frames may not be written: anything but this account's regular file
// of one name (a member of the folder's group may put a file of its own under the name, or
// remove this one; a file the member can write, the member can empty).
int KeptFileRefusal(const struct stat& info) {
    if (!S_ISREG(info.st_mode))
        return ENXIO;
    if (info.st_nlink != 1)
        return EMLINK;
    if (info.st_uid != ::geteuid())
        return EPERM;
    return 0;
}

QString WritableByOthers(const struct stat& info) {
    return QStringLiteral("fichier modifiable par le groupe ou les autres comptes (%1) refusé")
        .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

// The file `info` describes ends with a line feed (or is empty). A file that cannot be read is
// taken for one that does not.
bool EndsWithLineFeed(const LinkSafeFolder& folder, const struct stat& info) {
    if (info.st_size == 0)
        return true;
    const FileDescriptor fd = folder.OpenForRead(RefusedFrames::FileName);
    struct stat read {};
    char last = 0;
    return fd.IsOpen() && ::fstat(fd.Get(), &read) == 0 && read.st_ino == info.st_ino &&
           read.st_dev == info.st_dev && ::pread(fd.Get(), &last, 1, info.st_size - 1) == 1 &&
           last == '\n';
}

// Appends the line (dated) to the file of the kept frames and has it on the disk.
bool Append(const QString& folderPath, const QString& path, const QString& line, QString& problem) {
    const auto fail = [&](int error) {
        problem = path + QStringLiteral(" : ") + LinkSafeFolder::Reason(error);
        return false;
    };
    const LinkSafeFolder folder(folderPath);
    if (!folder.IsOpen())
        return fail(folder.Error());
    bool created = false;
    // Made here when missing (exclusive: nothing made through a link); never through a link,
    // a pipe or a file of several names.
    const FileDescriptor fd = folder.OpenForAppend(RefusedFrames::FileName, KeptFileMode, &created);
    if (!fd.IsOpen())
        return fail(errno);
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        return fail(errno);
    if (const int refusal = KeptFileRefusal(info))
        return fail(refusal);
    // One the group or others may write could be held open by one of them, to be emptied
    // after the acknowledgements: left as it is, never written.
    if (!created && (info.st_mode & (S_IWGRP | S_IWOTH))) {
        problem = path + QStringLiteral(" : ") + WritableByOthers(info);
        return false;
    }
    // Whatever the umask.
    if (created && ::fchmod(fd.Get(), KeptFileMode) != 0)
        return fail(errno);
    if (info.st_size >= RefusedFrames::MaxBytes) {
        problem = QStringLiteral("%1 : fichier plein (%2 octets)").arg(path).arg(info.st_size);
        return false;
    }
    QByteArray bytes = LogFile::FormatLine(line, QDateTime::currentDateTime()).toUtf8();
    // A line left cut short (a write that failed before this account could take it back, a
    // program ended in the middle of one) is never glued to this one.
    if (!EndsWithLineFeed(folder, info))
        bytes.prepend("\r\n");
    if (!LinkSafeFolder::WriteAll(fd.Get(), bytes) || ::fdatasync(fd.Get()) != 0) {
        const int error = errno;
        // A line written in part (a full disk) is taken back whole.
        if (::ftruncate(fd.Get(), info.st_size) == 0)
            ::fdatasync(fd.Get());
        return fail(error);
    }
    return true;
}

// Why a replay file may not be replayed: its lines are stored as the controllers' own events,
// so only a file that no account but this one and root may have written is taken.
QString ReplayRefusal(const struct stat& info) {
    if (!S_ISREG(info.st_mode))
        return LinkSafeFolder::Reason(ENXIO);
    if (info.st_nlink != 1)
        return LinkSafeFolder::Reason(EMLINK);
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return QStringLiteral("fichier d'un autre compte (uid %1) refusé").arg(info.st_uid);
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return WritableByOthers(info);
    return {};
}

// Reads the whole file, at most `maxBytes` (EFBIG past them).
bool ReadBounded(int fd, qint64 maxBytes, QByteArray& bytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (bytes.size() + n > maxBytes) {
            errno = EFBIG;
            return false;
        }
        bytes.append(buffer, n);
    }
}

} // namespace

int RefusedFrames::CounterOf(const QByteArray& frame) {
    const int at = ByteAt(frame, 13) == ControllerEventFrame::ShortFrameSize ? 20 : 32;
    return ByteAt(frame, at) + 256 * ByteAt(frame, at + 1);
}

QString RefusedFrames::Line(const QByteArray& frame, const QString& why) {
    QString reason = why.simplified();
    // One frame, one line: the reason never holds the marker the replay looks for.
    reason.replace(FrameMarker, QStringLiteral(" ; "));
    return QStringLiteral("centrale n° %1 ; compteur %2 ; %3")
               .arg(ControllerEventFrame::ControllerNumber(frame))
               .arg(CounterOf(frame))
               .arg(reason) +
           FrameMarker + QString::fromLatin1(frame.toHex(' ').toUpper());
}

bool RefusedFrames::Keep(const QByteArray& frame, const QString& why, QString& problem,
                         bool replayed) const {
    const bool kept = Append(folder_, Path(), Line(frame, why), problem);
    if (!kept && replayed)
        problem += SetReplayedAside();
    return kept;
}

QString RefusedFrames::SetReplayedAside() const {
    QMutexLocker lock(&asideMutex_);
    const LinkSafeFolder folder(folder_);
    struct stat info {};
    if (!folder.IsOpen() || !folder.Stat(ReplayedFileName, info)) {
        if (aside_.isEmpty())
            return QStringLiteral(" ; ") + ReplayedPath() + QStringLiteral(" absent");
        return QStringLiteral(" ; trames rejouées gardées dans ") + aside_;
    }
    const QString name =
        QStringLiteral("TramesRejouees-%1.log")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")));
    if (!folder.Stat(QFile::encodeName(name), info) &&
        folder.Rename(ReplayedFileName, QFile::encodeName(name))) {
        aside_ = folder_ + name;
        return QStringLiteral(" ; trames rejouées gardées dans ") + aside_;
    }
    return QStringLiteral(" ; ") + ReplayedPath() + QStringLiteral(" non renommé : ") +
           LinkSafeFolder::Reason(errno);
}

QList<QByteArray> RefusedFrames::FramesOf(const QByteArray& text, QList<QByteArray>* lines) {
    QList<QByteArray> frames;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype at = line.lastIndexOf(FrameMarker);
        if (at < 0)
            continue;
        const QByteArray hex = line.mid(at + FrameMarker.size()).toLatin1();
        const QByteArray frame = QByteArray::fromHex(hex);
        // Whole: every byte two hex digits, separated by one blank.
        if (frame.isEmpty() || hex.size() != frame.size() * 3 - 1 ||
            frame.toHex(' ').toUpper() != hex.toUpper())
            continue;
        frames << frame;
        if (lines)
            *lines << (raw.endsWith('\r') ? raw.chopped(1) : raw);
    }
    return frames;
}

std::optional<QList<QByteArray>> RefusedFrames::TakeReplay(QString& problem) const {
    return TakeReplayFile(problem, nullptr, MaxReplayBytes);
}

std::optional<QList<QByteArray>>
RefusedFrames::TakeReplayFile(QString& problem, QList<QByteArray>* lines, qint64 maxBytes) const {
    const LinkSafeFolder folder(folder_);
    struct stat info {};
    if (!folder.IsOpen() || !folder.Stat(ReplayFileName, info))
        return std::nullopt;
    // Past what this replay may still read: left for a start after the rest has gone.
    if (maxBytes < MaxReplayBytes && S_ISREG(info.st_mode) && info.st_size > maxBytes) {
        problem = folder_ + QLatin1String(ReplayFileName) +
                  QStringLiteral(" : rejoué après les trames restantes (%1)").arg(RemainingPath());
        return std::nullopt;
    }
    const QString replay = folder_ + QLatin1String(ReplayFileName);
    if (!folder.Rename(ReplayFileName, ReplayedFileName)) {
        problem = replay + QStringLiteral(" : ") + LinkSafeFolder::Reason(errno);
        return std::nullopt;
    }
    {
        QMutexLocker lock(&asideMutex_);
        aside_.clear();
    }
    // Judged on what was opened: a file swapped in after a look at the name is never read.
    const FileDescriptor fd = folder.OpenForRead(ReplayedFileName);
    QString refusal;
    if (!fd.IsOpen())
        refusal = LinkSafeFolder::Reason(errno);
    else if (::fstat(fd.Get(), &info) != 0)
        refusal = LinkSafeFolder::Reason(errno);
    else
        refusal = ReplayRefusal(info);
    if (!refusal.isEmpty()) {
        problem = replay + QStringLiteral(" : ") + refusal;
        // Out of the way of the next replay, and of the administrator's own file.
        if (folder.Rename(ReplayedFileName, NotReplayedFileName))
            problem += QStringLiteral(" ; mis de côté, non rejoué : ") + folder_ +
                       QLatin1String(NotReplayedFileName);
        else
            problem += QStringLiteral(" ; non rejoué : ") + ReplayedPath();
        return std::nullopt;
    }
    QByteArray text;
    if (!ReadBounded(fd.Get(), MaxReplayBytes, text)) {
        problem = ReplayedPath() + QStringLiteral(" : ") + LinkSafeFolder::Reason(errno);
        return std::nullopt;
    }
    return FramesOf(text, lines);
}

std::optional<RefusedFrames::Replay> RefusedFrames::TakeReplayWithRest(QString& problem) const {
    const LinkSafeFolder folder(folder_);
    if (!folder.IsOpen())
        return std::nullopt;
    const auto tell = [&problem](const QString& words) {
        problem += (problem.isEmpty() ? QString() : QStringLiteral(" ; ")) + words;
    };
    Replay replay;
    QByteArray rest;
    bool restRead = false;
    struct stat info {};
    if (folder.Stat(RemainingFileName, info)) {
        // Written by this account alone: anything else is left where it is, unread.
        const FileDescriptor fd = folder.OpenForRead(RemainingFileName);
        QString refusal;
        if (!fd.IsOpen() || ::fstat(fd.Get(), &info) != 0)
            refusal = LinkSafeFolder::Reason(errno);
        else
            refusal = ReplayRefusal(info);
        if (refusal.isEmpty() && !ReadBounded(fd.Get(), 2 * MaxReplayBytes, rest))
            refusal = LinkSafeFolder::Reason(errno);
        if (!refusal.isEmpty()) {
            // Never replaced by this replay's rest: the replay file waits too.
            tell(RemainingPath() + QStringLiteral(" : ") + refusal);
            return std::nullopt;
        }
        restRead = true;
        replay.frames = FramesOf(rest, &replay.lines);
        replay.rest = replay.frames.size();
    }
    QString taking;
    QList<QByteArray> lines;
    const std::optional<QList<QByteArray>> taken =
        TakeReplayFile(taking, &lines, std::min(MaxReplayBytes, 2 * MaxReplayBytes - rest.size()));
    if (!taking.isEmpty())
        tell(taking);
    if (!taken)
        return restRead ? std::optional<Replay>(replay) : std::nullopt;
    replay.frames += *taken;
    replay.lines += lines;
    replay.fileTaken = true;
    // Every frame not replayed yet in the one file no replay replaces, before the first is
    // handed over.
    QString keeping;
    if (!KeepRemaining(replay.lines, keeping))
        tell(keeping + SetReplayedAside());
    return replay;
}

bool RefusedFrames::KeepRemaining(const QList<QByteArray>& lines, QString& problem) const {
    const LinkSafeFolder folder(folder_);
    const auto fail = [&](int error) {
        problem = RemainingPath() + QStringLiteral(" : ") + LinkSafeFolder::Reason(error);
        return false;
    };
    if (!folder.IsOpen())
        return fail(folder.Error());
    if (lines.isEmpty()) {
        struct stat info {};
        if (!folder.Stat(RemainingFileName, info))
            return true;
        return folder.Remove(RemainingFileName) || fail(errno);
    }
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    if (!folder.Rewrite(RemainingFileName, bytes, KeptFileMode,
                        [](int fd, const struct stat*) { ::fchmod(fd, KeptFileMode); }))
        return fail(errno);
    return true;
}

} // namespace tess
