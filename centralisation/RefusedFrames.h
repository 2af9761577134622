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
//
// What a replay has not stored or kept yet stays in `TramesRestantes.log`, which no replay
// replaces: the frames taken are written there before the first is handed over (after the rest
// of an earlier replay, taken first), and once the replay ends the file holds the frames still
// to replay (a replay cut by a stop or a close), or goes. Each start that opens the databases
// replays it.
class RefusedFrames {
public:
    static constexpr const char* FileName = "TramesRefusees.log";
    static constexpr const char* ReplayFileName = "TramesARejouer.log";
    static constexpr const char* ReplayedFileName = "TramesRejouees.log";
    // A replay file that was not this account's or root's alone, set aside unread.
    static constexpr const char* NotReplayedFileName = "TramesNonRejouees.log";
    // The frames of a replay not stored or kept yet.
    static constexpr const char* RemainingFileName = "TramesRestantes.log";
    static constexpr qint64 MaxBytes = 64LL * 1024 * 1024;
    // What a replay file may hold at most (its read is bounded).
    static constexpr qint64 MaxReplayBytes = 2 * MaxBytes;

    // `dataFolder` ends with "/".
    explicit RefusedFrames(QString dataFolder) : folder_(std::move(dataFolder)) {}

    QString Path() const { return folder_ + QLatin1String(FileName); }
    QString ReplayedPath() const { return folder_ + QLatin1String(ReplayedFileName); }
    QString RemainingPath() const { return folder_ + QLatin1String(RemainingFileName); }

    // The frames of a replay, with the line each was read from.
    struct Replay {
        QList<QByteArray> frames;
        QList<QByteArray> lines;
        // The first `rest` frames are the rest of an earlier replay; the replay file was taken.
        qsizetype rest = 0;
        bool fileTaken = false;
    };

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
    // `lines`, when given, receives the line of each frame as it stands in the text.
    static QList<QByteArray> FramesOf(const QByteArray& text, QList<QByteArray>* lines = nullptr);

    // Takes the replay file: renamed to `ReplayedFileName`, its frames returned. None when there
    // is no replay file; `problem` says why one could not be taken.
    std::optional<QList<QByteArray>> TakeReplay(QString& problem) const;
    // What a start replays: the rest of an earlier replay (`RemainingFileName`), then the replay
    // file taken as `TakeReplay` takes it; the frames of both are in `RemainingFileName` before
    // this returns (or, when that file cannot be written, the replayed file is set aside under a
    // dated name). None when there is nothing to replay; `problem` says what went wrong.
    std::optional<Replay> TakeReplayWithRest(QString& problem) const;
    // The end of a replay: `RemainingFileName` holds these lines, or goes when there are none.
    // False, with why, when it could not be written or removed (it then keeps what it held).
    bool KeepRemaining(const QList<QByteArray>& lines, QString& problem) const;

private:
    // `TakeReplay`, the lines of the frames in `lines` when given; a replay file past `maxBytes`
    // is left for a later replay.
    std::optional<QList<QByteArray>> TakeReplayFile(QString& problem, QList<QByteArray>* lines,
                                                    qint64 maxBytes) const;
    // The replayed file renamed to a dated name (once per replay); the words for `problem`.
    QString SetReplayedAside() const;

    QString folder_;
    mutable QMutex asideMutex_;
    mutable QString aside_;
};

} // namespace tess
