#include "centralisation/RefusedFrames.h"

#include "centralisation/ControllerEventFrame.h"
#include "common/platform/LinkSafeFolder.h"
#include "common/platform/LogFile.h"

#include <cerrno>
#include <sys/stat.h>

namespace tess {

namespace {

const QLatin1String FrameMarker(" ; trame : ");

int ByteAt(const QByteArray& frame, int i) {
    return i < frame.size() ? int(quint8(frame[i])) : 0;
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

bool RefusedFrames::Keep(const QByteArray& frame, const QString& why, QString& problem) const {
    const LinkSafeFolder folder(folder_);
    struct stat info {};
    if (folder.IsOpen() && folder.Stat(FileName, info) && info.st_size >= MaxBytes) {
        problem = QStringLiteral("%1 : fichier plein (%2 octets)").arg(Path()).arg(info.st_size);
        return false;
    }
    if (LogFile(Path(), 0, true).Append(Line(frame, why)))
        return true;
    problem = Path() + QStringLiteral(" : non écrit");
    return false;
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
    const std::optional<QByteArray> text = folder.Read(ReplayedFileName, MaxReplayBytes);
    if (!text) {
        problem = ReplayedPath() + QStringLiteral(" : ") + LinkSafeFolder::Reason(errno);
        return std::nullopt;
    }
    return FramesOf(*text);
}

} // namespace tess
