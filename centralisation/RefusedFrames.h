#pragma once

#include <QByteArray>
#include <QList>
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
// `TramesRefusees.log`: a line per frame, written whole and on the disk before the
// acknowledgement (`LogFile`, synced, never turned over), as the log's lines: date and time, a
// tab, then "centrale n° <n> ; compteur <counter> ; <why> ; trame : <its bytes in hex>". Past
// `MaxBytes` nothing more is kept: the frame then stays unacknowledged, in its controller.
//
// Replay: the administrator renames (or copies) the file to `TramesARejouer.log` in the same
// folder and sends "R" (or restarts the service). Each start sequence that opens the databases
// takes that file: renamed to `TramesRejouees.log` (the previous one goes), its frames are
// processed again in their order, as frames of their controllers but acknowledged to nobody;
// one that is refused again, or that the site database cannot take now, is kept here again.
class RefusedFrames {
public:
    static constexpr const char* FileName = "TramesRefusees.log";
    static constexpr const char* ReplayFileName = "TramesARejouer.log";
    static constexpr const char* ReplayedFileName = "TramesRejouees.log";
    static constexpr qint64 MaxBytes = 64LL * 1024 * 1024;
    // What a replay file may hold at most (its read is bounded).
    static constexpr qint64 MaxReplayBytes = 2 * MaxBytes;

    // `dataFolder` ends with "/".
    explicit RefusedFrames(QString dataFolder) : folder_(std::move(dataFolder)) {}

    QString Path() const { return folder_ + QLatin1String(FileName); }
    QString ReplayedPath() const { return folder_ + QLatin1String(ReplayedFileName); }

    // Appends the frame's line and has it on the disk; false, with why, when it is not kept.
    bool Keep(const QByteArray& frame, const QString& why, QString& problem) const;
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
    QString folder_;
};

} // namespace tess
