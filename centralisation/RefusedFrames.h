#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

namespace tess {

// The frames whose event could not be stored for a reason that would come back with the frame
// (a row the database refuses: a constraint, a trigger's exception, a privilege; a decoding
// that throws; a commit refused), kept whole in the data folder before they are acknowledged.
// Left unacknowledged, such a frame would come back from its controller for ever and hold up
// every later event of that controller; kept here, it is acknowledged, and the administrator
// reads it and has it replayed once the cause is mended.
//
// `TramesRefusees.log`: a line per frame, written whole and on the disk (synced, never turned
// over) before the acknowledgement, as the log's lines: date and time, a tab, then "centrale n°
// <n> ; compteur <counter> ; <why> ; trame : <its bytes in hex>". The file is this account's
// alone: made by it when missing (an exclusive creation that follows no link), 0640, and written
// only while it is this account's regular file of one name. Any other file under the name (a
// link, a pipe, a hard link, another account's file, one a member of the folder's group put in
// its place) is never written: the frame then stays unacknowledged, in its controller, as it
// does past `MaxBytes`.
//
// Replay: the administrator renames the file to `TramesARejouer.log` in the same folder (or, as
// root, puts a copy there) and sends "R" (or restarts the service). Each start sequence that
// opens the databases takes that file: renamed to `TramesRejouees.log` (the previous one goes),
// then read only when the opened file is a regular file of one name of this account or root,
// which neither the group nor others may write; anything else is set aside unread
// (`TramesNonRejouees.log`), since its lines would be stored as the controllers' own events. Its
// frames are processed again in their order, as frames of their controllers but acknowledged to
// nobody; one that is refused again, or that the site database cannot take now, is kept here
// again. When one of them cannot be kept, the replayed file is renamed to a dated name
// (`TramesRejouees-<date>.log`) that no later replay replaces, so that the frame stays on the
// disk.
class RefusedFrames {
public:
    static constexpr const char* FileName = "TramesRefusees.log";
    static constexpr const char* ReplayFileName = "TramesARejouer.log";
    static constexpr const char* ReplayedFileName = "TramesRejouees.log";
    // A replay file that was not this account's or root's alone, set aside unread.
    static constexpr const char* NotReplayedFileName = "TramesNonRejouees.log";
    static constexpr qint64 MaxBytes = 64LL * 1024 * 1024;
    // What a replay file may hold at most (its read is bounded).
    static constexpr qint64 MaxReplayBytes = 2 * MaxBytes;

    // `dataFolder` ends with "/".
    explicit RefusedFrames(QString dataFolder) : folder_(std::move(dataFolder)) {}

    QString Path() const { return folder_ + QLatin1String(FileName); }
    QString ReplayedPath() const { return folder_ + QLatin1String(ReplayedFileName); }

    // Appends the frame's line and has it on the disk; false, with why, when it is not kept.
    // `replayed`: a frame of the replay file; when it cannot be kept, the replayed file is
    // renamed to a dated name no replay replaces, which `problem` names.
    bool Keep(const QByteArray& frame, const QString& why, QString& problem,
              bool replayed = false) const;
    // The text of a frame's line (without the date).
    static QString Line(const QByteArray& frame, const QString& why);
    // The controller's event counter of a frame: bytes 20 and 21 of a short frame, 32 and 33
    // of a long one (low byte first).
    static int CounterOf(const QByteArray& frame);
    // The frames of such lines, in their order; lines without a whole frame are skipped.
    static QList<QByteArray> FramesOf(const QByteArray& text);

    // Takes the replay file: renamed to `ReplayedFileName`, its frames returned. None when there
    // is no replay file; `problem` says why one could not be taken.
    std::optional<QList<QByteArray>> TakeReplay(QString& problem) const;

private:
    // The replayed file renamed to a dated name (once per replay); the words for `problem`.
    QString SetReplayedAside() const;

    QString folder_;
    mutable QMutex asideMutex_;
    mutable QString aside_;
};

} // namespace tess
