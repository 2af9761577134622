#pragma once

#include <QString>
#include <QStringList>

#include <memory>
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
    enum class Change { None, FolderGone, FolderReplaced, FileGone, FileReplaced };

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

    QString folder_;
    std::unique_ptr<LinkSafeFolder> held_;
    int folderFd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::vector<File> files_;
};

} // namespace tess
