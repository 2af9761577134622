#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace tess {

// The engines of the instance, whoever started them: this door, a door that ran before it in
// this process (a restart in place) or in another one (killed, stopped by TERM, started again by
// the service manager), or a tool run as the instance's account. They are the processes of the
// door's account, the door itself left out, that use the engines' lock folder: each child of
// the door (every one is an engine), each process whose environment names the folder
// (FIREBIRD_LOCK, as the door and the installer give it), each process whose working folder is
// the folder at its path, and each process naming a lock folder whose lock tables (the files an
// engine maps shared and writable) lie in it. Found through /proc, on demand only (a lock folder
// changed, a drain under way, the door's start): the account's own processes are looked into,
// every other costs one `stat`.
//
// Which folder an engine works on is told by the folder of the lock tables it maps, else by its
// working folder (the door starts its engines in the lock folder; the server moves to /tmp, so
// one of those that maps no table yet counts as on another folder: a drain more at most, never a
// second table). So a folder put in the lost one's place, by the installer or by an engine that
// made a missing folder itself, is told apart from the one the old engines still use, even when
// its path is the same.
class InstanceEngines {
public:
    // A folder by device and inode.
    struct Folder {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Folder&) const = default;
    };
    struct Engine {
        pid_t pid = 0;
        // The lock folder it works on; none when it cannot be told (removed since, or the
        // process gone meanwhile).
        std::optional<Folder> folder;
    };

    explicit InstanceEngines(const QString& lockFolder);

    // The engines living now, and the door's children not yet reaped.
    QList<Engine> Find() const;
    // Whether each of `engines` is seen working on `folder` (true for none).
    static bool AllOn(const QList<Engine>& engines, const Folder& folder);
    // Sends `signal` to each.
    static void Signal(const QList<Engine>& engines, int signal);
    // Whether an engine's end (a wait status) says it stopped mid-work: ended by a signal that
    // is no request to stop in order (TERM, INT and HUP are; an abort, a bus error, a fault or a
    // kill is not), which may leave the shared lock area held or broken for the others.
    static bool EndedMidWork(int status);
    // This process's children, as the kernel lists them per thread.
    static QList<pid_t> Children();

private:
    // Whether process `pid` (of the door's account) uses the lock folder; `engine` its folder.
    bool Uses(const QByteArray& pid, Engine& engine) const;

    QByteArray path_;
    uid_t uid_;
};

} // namespace tess
