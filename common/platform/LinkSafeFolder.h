#pragma once

#include "common/platform/FileDescriptor.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace tess {

// The one way the programs open, create, lock, rename, list and remove files in a folder another
// account may reach (the data folder, its lock folder, the registry folders, the runtime folder,
// a temporary file). The folder is held by a descriptor and every operation names a file in it:
//  - on the way to the folder, a link is followed only where it lies in a folder that no
//    account but root and this one may change (in a sticky folder every account may write,
//    such as /tmp, only a link that root or this account owns);
//  - in the folder, no link is followed, and only a regular file is opened: a link (dangling
//    or not), a folder, a named pipe, a socket or a device under the name is refused at once,
//    never waited on (opened O_NONBLOCK), never read or written; a file with more than one name
//    (a hard link) is read and rewritten (a rename: its other names keep the old bytes) only
//    when it is root's or this account's, and never appended to, locked or made;
//  - a file is written into, appended to or rewritten only when it is root's, this account's
//    or the folder owner's: another account's file under the name is refused (EPERM), and
//    a rewrite never leaves the new file writable by other accounts;
//  - reads are bounded in size, and locks in time.
// So a program running as root with a data folder that another account owns writes its files
// in that folder and nowhere else, and a file another account plants there cannot hold it.
//
// A call that fails returns false, an empty optional or a closed descriptor, with errno the
// reason; Reason() words it. The refusals are:
//   ELOOP      a link under the name (or on the way where it may not be followed)
//   EISDIR     a folder under the name
//   ENXIO      a named pipe, a socket or a device under the name
//   EMLINK     a file that has another name (a hard link), unless it is read or rewritten
//              and is root's or this account's
//   EFBIG      a file past the bound of the read
//   ETIMEDOUT  a lock held by another process past the deadline
//   EPERM      a file to be written that belongs to another account than root, this one and
//              the folder's owner
class LinkSafeFolder {
public:
    enum class Missing {
        Fail,   // a missing folder is an error (ENOENT)
        Create, // missing folders of the path are made, `mode` less the mask
    };

    explicit LinkSafeFolder(const QString& folder, Missing missing = Missing::Fail,
                            mode_t mode = 0777);
    // A folder inside `parent`, by its name (no link followed).
    LinkSafeFolder(const LinkSafeFolder& parent, const QByteArray& name,
                   Missing missing = Missing::Fail, mode_t mode = 0777);
    LinkSafeFolder(LinkSafeFolder&& other) noexcept = default;
    LinkSafeFolder& operator=(LinkSafeFolder&& other) noexcept = default;
    LinkSafeFolder(const LinkSafeFolder&) = delete;
    LinkSafeFolder& operator=(const LinkSafeFolder&) = delete;

    bool IsOpen() const { return fd_.IsOpen(); }
    // The folder's descriptor, for the *at calls (opened O_PATH).
    int Descriptor() const { return fd_.Get(); }
    // The system's error when the folder could not be opened (ELOOP: a link refused).
    int Error() const { return error_; }
    const QString& Path() const { return path_; }

    // The reason of a failure, in words: the refusals above, else the system's text.
    static QString Reason(int error);

    // The folder's group when the group shares it (setgid, written by the group: the installed
    // data folder, which the service's account and the operators' accounts of group tessaline
    // all write); none otherwise.
    std::optional<gid_t> SharedGroup() const;

    // What stands under the name, not following a link; false (errno) when nothing does.
    bool Stat(const QByteArray& name, struct stat& st) const;

    // Opens a regular file for reading (O_NONBLOCK, no link followed): of one name, or of
    // root's or this account's.
    FileDescriptor OpenForRead(const QByteArray& name) const;
    // The whole file, when it is at most `maxBytes`; empty optional (errno; ENOENT: missing,
    // EFBIG: longer) otherwise.
    std::optional<QByteArray> Read(const QByteArray& name, qint64 maxBytes) const;
    // The last `maxBytes` of the file (all of it when shorter).
    std::optional<QByteArray> ReadTail(const QByteArray& name, qint64 maxBytes) const;

    // Opens `name` for appending, creating it with `mode` when missing (`created` then true);
    // an existing file only when it is root's, this account's or the folder owner's.
    FileDescriptor OpenForAppend(const QByteArray& name, mode_t mode,
                                 bool* created = nullptr) const;
    // Creates `name`, which must not exist (a link under it included), for writing.
    FileDescriptor CreateNew(const QByteArray& name, mode_t mode) const;

    // Called on the new file of a rewrite before a byte is in it: `old` is what it replaces
    // (nullptr for a new file), to give it the mode, owner and group it should have.
    using Prepare = std::function<void(int fd, const struct stat* old)>;
    // Rewrites `name` atomically with `bytes`: a new file beside it (made `newMode` when the name
    // is free, 0600 when it replaces a file, then handed to `prepare`), written, synced and
    // renamed over the name. A name that stands for anything but a regular file (of one name,
    // or root's or this account's), or
    // for another account's file than root's, this one's and the folder owner's, is refused,
    // and nothing is written. The new file is never left writable by other accounts.
    bool Rewrite(const QByteArray& name, const QByteArray& bytes, mode_t newMode,
                 const Prepare& prepare = {}) const;

    // An exclusive lock (flock) on `name`, made `mode` when missing and never removed (another
    // process may hold it), held until the descriptor closes. Waits at most `deadline` for
    // another holder; then a closed descriptor, errno ETIMEDOUT. A zero deadline tries once.
    FileDescriptor Lock(const QByteArray& name, std::chrono::milliseconds deadline,
                        mode_t mode = 0644) const;

    // Renames within the folder (what stood at `to` goes; a folder there is not replaced).
    bool Rename(const QByteArray& from, const QByteArray& to) const;
    // Removes the name: a file, or a link itself (never what it points to); a folder is
    // refused (EISDIR).
    bool Remove(const QByteArray& name) const;
    // The names in the folder ending with `suffix` (all when empty), "." and ".." left out.
    QList<QByteArray> List(const QByteArray& suffix = QByteArray()) const;

    // Writes the whole of `bytes` (a write cut short goes on); false on an error.
    static bool WriteAll(int fd, const QByteArray& bytes);

private:
    void Open(int start, const QByteArray& path, Missing missing, mode_t mode);
    void Fail(int error);

    FileDescriptor fd_;
    int error_ = 0;
    QString path_;
};

} // namespace tess
