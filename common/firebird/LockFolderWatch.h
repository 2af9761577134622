#pragma once

#include "common/platform/FileDescriptor.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace tess {

class LinkSafeFolder;

// The Firebird lock folder a process attaches through, watched. The embedded engine keeps the
// lock table of each database it attaches in a file of that folder, mapped into every process
// that attaches it; a process that comes later opens that same file by name. Once the folder (or
// one of those files) is removed or replaced under an attached process, the next process makes a
// lock table of its own: two lock managers then run on one database file and corrupt it. So a
// process that attaches through the engine holds the folder by a descriptor and records, by
// inode, the engine's files it has mapped from it; `Check` tells when the name no longer leads to
// them. The process must then stop writing, detach, and attach again only through a folder that
// passes `FirebirdEnvironment::CheckLockFolder`.
//
// Not thread-safe: one thread records and checks (the one that attaches).
class LockFolderWatch {
public:
    // `Astray`: an attachment made its lock table in a folder that was removed or replaced
    // while the engine made it (before `Record` held the folder): the process maps a lock table
    // that no name in the folder at the path leads to.
    enum class Change { None, FolderGone, FolderReplaced, FileGone, FileReplaced, Astray };

    // `folder` empty: `FirebirdEnvironment::LockFolder()`, read at the first `Record`.
    explicit LockFolderWatch(QString folder = QString());
    ~LockFolderWatch();
    LockFolderWatch(const LockFolderWatch&) = delete;
    LockFolderWatch& operator=(const LockFolderWatch&) = delete;

    // After an attachment through the embedded engine (or a detachment): holds the folder when
    // none is held yet, and records the engine's files of this process in it as they are now
    // (those mapped whose name still leads to them). Records nothing when the folder at the path
    // is no longer the one held: `Check` then tells it.
    void Record();
    // Lets the folder go: the next `Record` takes the folder at the path anew (after a detachment
    // of everything, once the folder passed the checks again).
    void Forget();
    bool IsHeld() const { return folderFd_ >= 0; }

    // At a loss, before detaching: the lock tables this process used (recorded, or mapped now,
    // wherever their names lead), kept until `ClearLost`. Another process that attached
    // through them keeps working on them; nothing attaches again while one does.
    // Each table kept is referenced by a descriptor of this process until `ClearLost`.
    void KeepLost();
    void ClearLost() { lost_.clear(); }
    // The number of lost tables kept (referenced), for tests.
    int LostCount() const { return static_cast<int>(lost_.size()); }
    // An attachment found working beside another process's lock table: `Check` tells `Astray`
    // until `Forget`.
    void MarkAstray() { astray_ = true; }
    // A process (this one included) that still holds a lock table kept by `KeepLost`, by the
    // lock the engine takes on the file while it maps it (a shared `flock`, read from
    // /proc/locks, so also for a file no name leads to any more): its id, else 0. A table that
    // the folder at the path holds again under its name (the folder moved away and back) is
    // the one the next attachment joins, and holds nothing up. The tables' inodes stay
    // referenced while they are kept, so no other file takes one of them meanwhile.
    pid_t LostTableHolder() const;

    // A process other than this one attached to `database` through another lock table than the
    // one of the folder at the path: the engine holds a shared `flock` on the database file and
    // on its lock table (`fb_lock_` and the file's device and inode) for each process attached,
    // so a process that holds the first and not the second works on a table of a lost folder.
    // Another engine is recognised by its lock table: the process also maps (or has open) a
    // lock table of the database's name that is not the one at the path. A lock on the database
    // file alone (any account that may read it may take one) is no engine, and a process this
    // account may not look into shows none. Its id, else 0; asked a few times over 50 ms, as an
    // attachment takes the first lock just before the second.
    pid_t OtherTableHolder(const QString& database) const;
    // Whether this process holds the file (a descriptor or a mapping of it).
    static bool HeldHere(dev_t device, ino_t inode);
    // The process that holds the lock /proc/locks gives to `locker` on a file: /proc/locks names
    // the process that took the lock, but a lock belongs to the open file, which a program that
    // process started without closing its descriptors shares, and keeps after it ended.
    // `locker` while it holds it, else a process of this account that holds it, else `locker`.
    static pid_t LockHolder(pid_t locker, dev_t device, ino_t inode);
    // The name of the engine's lock table of a database file.
    static QByteArray LockTableName(dev_t device, ino_t inode);

    // A lock some process holds on a file (`flock` or `fcntl`), as /proc/locks tells it.
    struct HeldLock {
        dev_t device;
        ino_t inode;
        pid_t pid;
    };
    static std::vector<HeldLock> HeldLocks();
    // One lock of a line of /proc/locks ("1: FLOCK  ADVISORY  READ 11275 fe:00:10953774 0 EOF",
    // a waiter "1: -> FLOCK …") or of a descriptor's fdinfo (the same after "lock:\t"): the
    // process is the field just before the file's "major:minor:inode", never one of the byte
    // range's offsets. None for a line without a file.
    static std::optional<HeldLock> ParseLockLine(const QByteArray& line);

    // Whether the folder at the path and every file recorded are still those recorded (None
    // while nothing is held). A few `stat` calls: cheap enough before every write; the
    // process's mappings are read only for a file whose name leads elsewhere.
    // A file no longer mapped by the process is dropped from the record (the engine let it go).
    Change Check();
    QString Folder() const { return folder_; }
    // The recorded files' names, for tests and logs.
    QStringList Files() const;

    // The line that tells a change, in French with the folder as %1 (the caller translates it).
    static QString LostText();
    // Whether a database string attaches through the embedded engine (a path with no server
    // prefix).
    static bool IsEmbedded(const QString& database);

private:
    struct File {
        QByteArray name;
        dev_t device;
        ino_t inode;
    };

    // The process still maps the file (its lock table is still in use here).
    static bool StillMapped(const File& file);
    // A lost lock table and the descriptor that keeps its inode from being given to another
    // file (/proc/locks names a file by device and inode alone).
    struct LostTable {
        File file;
        FileDescriptor reference;
    };

    // Whether process `pid` maps or has open a lock table named `name` other than `table` (the
    // one at the path; none when null). False for a process this account may not look into.
    static bool HoldsOtherTable(pid_t pid, const QByteArray& name, const struct stat* table);
    // A lock table this process maps (`fb_lock_…`, wherever it lies) whose name in the folder
    // held does not lead to it: made through a folder lost.
    bool MapsAstray() const;

    QString folder_;
    std::unique_ptr<LinkSafeFolder> held_;
    int folderFd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::vector<File> files_;
    bool astray_ = false;
    std::vector<LostTable> lost_;
};

} // namespace tess
