#include "centralisation/RefusedFrames.h"

#include "centralisation/ControllerEventFrame.h"
#include "common/platform/LinkSafeFolder.h"
#include "common/platform/LogFile.h"

#include <QDateTime>
#include <QFile>
#include <QMutexLocker>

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
    const QByteArray bytes = LogFile::FormatLine(line, QDateTime::currentDateTime()).toUtf8();
    if (!LinkSafeFolder::WriteAll(fd.Get(), bytes) || ::fdatasync(fd.Get()) != 0)
        return fail(errno);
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

QList<QByteArray> RefusedFrames::FramesOf(const QByteArray& text) {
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
    }
    return frames;
}

std::optional<QList<QByteArray>> RefusedFrames::TakeReplay(QString& problem) const {
    const LinkSafeFolder folder(folder_);
    struct stat info {};
    if (!folder.IsOpen() || !folder.Stat(ReplayFileName, info))
        return std::nullopt;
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
    return FramesOf(text);
}

} // namespace tess
