#pragma once

#include "common/platform/FileDescriptor.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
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
        // A descriptor of the process (`pidfd_open`) taken before anything of it was read, so
        // that a signal goes to the process found, never to one that took its number since.
        std::shared_ptr<FileDescriptor> handle;
        // It maps a table of the folder that was removed, renamed or replaced since (its name
        // leads to no file, or to another): it works on a lock table no new engine would find.
        bool astray = false;
    };

    explicit InstanceEngines(const QString& lockFolder);

    // The engines living now, and the door's children not yet reaped.
    QList<Engine> Find() const;
    // Whether each of `engines` is seen working on `folder` (true for none).
    static bool AllOn(const QList<Engine>& engines, const Folder& folder);
    // Sends `signal` to each through its descriptor (none: it had ended when it was found).
    static void Signal(const QList<Engine>& engines, int signal);
    // Whether an engine's end (a wait status) says it stopped mid-work: ended by a signal that
    // is no request to stop in order (TERM, INT and HUP are; an abort, a bus error, a fault or a
    // kill is not). Its connection alone is lost; the lock table the others share stays theirs
    // (the lock manager of each engine takes over what a dead engine held).
    static bool EndedMidWork(int status);
    // Whether it ended on a bus error: the lock table it mapped could no longer be written (its
    // file system full), which every engine that meets it meets too.
    static bool EndedOnBusError(int status);
    // A descriptor of process `pid` (a child of this process, or one found), none when it is gone
    // or the system gives no such descriptor.
    static std::shared_ptr<FileDescriptor> Handle(pid_t pid);
    // This process's children, as the kernel lists them per thread.
    static QList<pid_t> Children();

private:
    // Whether process `pid` (of the door's account) uses the lock folder; `engine` its folder.
    bool Uses(const QByteArray& pid, Engine& engine) const;

    QByteArray path_;
    uid_t uid_;
};

} // namespace tess
