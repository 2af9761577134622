#pragma once

#include "install/database-door/InstanceEngines.h"
#include "install/database-door/LockFolderEvents.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace tess {

// One lock table per database, kept by the door whoever started the engines. The engines share
// one lock table per database, in the lock folder the door made or found at its start (held by
// a descriptor, told by its device and inode, watched: `LockFolderEvents`). Before an engine
// starts, and whenever the folder itself changes, `Ready` looks at the folder at the path:
// - the folder held (its mode alone changed: set back): the engine starts;
// - no folder held yet (the door's start, a restart in place): the folder in place is taken only
//   when every live engine of the instance (`InstanceEngines`) works on it, none on a table
//   removed or replaced since;
// - anything else (missing, renamed, a link, a file, another account's folder, a folder put in
//   its place by the installer or by an engine): with no engine of the instance alive it is made
//   again at once (`LockFolder`), else the door drains.
// A file of the folder moved in, out or over another while engines live (or the engines' start
// lock, "fb_init", removed), or removed while an engine still maps it (a table the next engine
// would make again beside it: two lock tables for one database), drains too, and the folder is made
// anew. A removal is looked at again every `LookMs` for up to `RemovedGraceMs` before it drains
// (an engine removes a table itself once it is its last user, then unmaps it and ends), engines
// waiting to start meanwhile. While several engines map removed tables (a last user's own
// removal leaves one), and during the drain that follows a file's change, the folder is shut
// (mode 0500): an engine already started that attaches meanwhile cannot make a second table
// beside the old one (its attach fails, its client tries again), since pages written through two
// tables overwrite each other's committed rows.
//
// An engine that ended on a bus error (a lock table it mapped could no longer be written: a full
// disk) drains too: each engine that meets the table ends the same way. An engine that ended on
// any other signal (a fault, an abort, a kill) costs its own connection alone, unless the
// suite's own accounts' engines (which run no member's statement) end on such signals twice
// within `AbortsWindowMs`: a shared area written over, drained once and its folder made anew
// (the window then starts again, so that one cause costs one drain). After any end mid-work with
// no engine left, the next one waits until every area of the folder is let go.
//
// A drain: one line, every engine of the instance ended (TERM, then KILL past `EngineStopMs`),
// looked for every `LookMs` (the door reaps its own children on `look`, then calls `Reaped`),
// and once none is left, and after a mid-work end every area of the folder let go
// (`LockAreas`, else past `AreasFreeMs` the folder moved aside and made anew), the folder is made
// again if need be (what stood in its place moved aside) and held, one more line, and `served`: the
// connections that waited meanwhile go on. So no engine ever starts on a second lock table while
// one of the old lives, and a lock area an engine left held is given up by every engine before the
// next one makes it again.
class EngineDrain : public QObject {
    Q_OBJECT
public:
    // How long an engine ended in a drain has after TERM before it is killed. The server's
    // engines catch TERM and, attached, do not end on it (8 s and more): the bound is what a
    // drain costs, and a kill costs the database nothing more than an abort (its pages are
    // written in order at each commit; the old lock table is given up whole). An engine that
    // honours TERM (not attached yet) ends in order within it.
    static constexpr int EngineStopMs = 100;
    // How often a drain looks whether an engine of the instance is left.
    static constexpr int LookMs = 20;
    // How long the areas of an engine that ended mid-work may stay locked once no engine is
    // left (the system lets them go within milliseconds) before the folder is made anew.
    static constexpr int AreasFreeMs = 1000;
    // How long a table removed while an engine maps it may stay mapped before the door drains
    // (its last user unmaps it within milliseconds).
    static constexpr int RemovedGraceMs = 300;
    // Within how long two ends of the suite's own engines on a signal (a kill aside) tell a
    // shared area written over.
    static constexpr int AbortsWindowMs = 10 * 1000;

    EngineDrain(const QString& lockFolder, std::function<void(const QString&)> log,
                QObject* parent = nullptr);
    ~EngineDrain() override;

    // Before an engine starts (and at the door's start): true when an engine may start now;
    // else a drain is under way (begun if need be).
    bool Ready();
    // A child of the door ended with wait status `status`; `suite`: its connection was of root's
    // or the service's account.
    void Ended(pid_t pid, int status, bool suite);
    // The door reaped its ended children: the drain ends once no engine of the instance is left.
    void Reaped();
    bool Draining() const { return cause_.has_value(); }
    // A connection closed during the drain (it could not wait for its end): in the closing line.
    void CountRefused() { ++refused_; }
    int Drains() const { return drains_; }
    // The bound of the areas' let-go (tests: one far from a holder's own time either way).
    void SetAreasFreeMs(int ms) { areasFreeMs_ = ms; }

signals:
    // A look during a drain: the door reaps its children, then calls `Reaped`.
    void look();
    // The drain is over: engines may start again.
    void served();

private:
    enum class Cause {
        FolderLost,
        // A file of the folder changed, or a shared area written over: the folder made anew.
        FilesChanged,
        EngineEnded,
        // An engine ended mid-work alone: no other ended, the areas waited for.
        Settle,
    };
    void Drain(Cause cause, const QList<InstanceEngines::Engine>& engines, const QString& why);
    // A file of the folder moved, or the start lock removed; another file removed (looked at
    // again past the grace).
    void FilesChanged();
    void FileRemoved();
    void RemovedLookAgain();
    // Makes the folder again if need be and holds it; false when it cannot be had.
    bool MakeFolder(bool renew = false);
    // The folder held made unwritable (`shut`: no table can be made in it) or writable again.
    void Shut(bool shut);
    bool Hold();
    void Let();

    QString folder_;
    std::function<void(const QString&)> log_;
    InstanceEngines engines_;
    std::optional<InstanceEngines::Folder> held_;
    // Held open, so that its inode number goes to no other folder while the door compares.
    int heldFd_ = -1;
    std::optional<Cause> cause_;
    int refused_ = 0;
    int drains_ = 0;
    QTimer stop_;
    QTimer look_;
    // Since when no engine is left while an area of the folder is still locked.
    QElapsedTimer areasWait_;
    int areasFreeMs_ = AreasFreeMs;
    LockFolderEvents watch_;
    // A removal seen while an engine maps a removed table: engines wait while it is looked at
    // again, since `removedSince_`.
    QTimer removed_;
    QElapsedTimer removedSince_;
    // Whether the held folder was made unwritable by `Shut`.
    bool shut_ = false;
    // When the suite's own engines ended on a signal lately.
    QList<qint64> suiteAborts_;
    QElapsedTimer clock_;
};

} // namespace tess
