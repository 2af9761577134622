#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tess {

// A folder of this account alone (its owner, mode 0700) held by a descriptor, for the files the
// programs keep per account: the single-instance locks and the window registry's pid files.
// The runtime folder is the one folder of that kind: `tessaline` in $XDG_RUNTIME_DIR when that
// is the account's own 0700 folder (a session's; `runuser` and `sudo` may hand over root's or
// drop it), else in /run/user/<uid> when that is, else `.cache/tessaline-run-<host>` in the
// account's home. Never a folder of a shared temporary folder, which any account could have
// made first. Every folder of the way is reached through descriptors and checked
// (SafeFolderPath); the files in it are opened without following a link, never waited on, and
// taken only when they are regular files with no other name.
class PrivateFolder {
public:
    // The runtime folder, or the folder `sub` ("windows/<hash>") in it, made when missing.
    // Refused: not open, with the reason; the first refusal of a process is told on stderr.
    static PrivateFolder Runtime(const QString& sub = QString());

    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&& other) noexcept;
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    const QString& Path() const { return path_; }
    // Why no folder could be had (French), empty when open.
    const QString& Problem() const { return problem_; }

    // Opens `name` for reading and writing, made 0600 when missing (`truncate`: emptied). A
    // link, a named pipe, a device, a folder or a file with another name under it is never
    // opened: only this account or root could have put it in the folder, and it is removed and
    // the file made anew. -1 when no file could be had.
    int OpenFile(const QByteArray& name, bool truncate) const;
    // Removes the entry `name` (a link as a link); false when it was not there or stays.
    bool Remove(const QByteArray& name) const;
    // The names in the folder ending with `suffix`.
    QList<QByteArray> Names(const QByteArray& suffix) const;

    // The choice of the runtime folder, for the tests: the account's $XDG_RUNTIME_DIR, the
    // /run/user folder and the home folder as given.
    static PrivateFolder RuntimeFrom(const QString& runtimeDir, const QString& userRunDir,
                                     const QString& home);

private:
    PrivateFolder() = default;
    static PrivateFolder Refused(const QString& problem);
    // `sub` in this folder, each of its folders made 0700 when missing and checked.
    PrivateFolder Below(const QString& sub) const;

    int fd_ = -1;
    QString path_;
    QString problem_;
};

} // namespace tess
