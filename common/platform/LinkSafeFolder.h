#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace tess {

// A folder held by a descriptor, for the files a program writes in it by name (its logs, its
// settings files), so that no symbolic link another account placed turns a write elsewhere:
//  - on the way to the folder, a link is followed only where it lies in a folder that no
//    account but root and this one may change (in a sticky folder every account may write,
//    such as /tmp, only a link that root or this account owns);
//  - in the folder, files are opened by name without following a link.
// So a program running as root with a data folder that another account owns writes its files
// in that folder and nowhere else.
class LinkSafeFolder {
public:
    explicit LinkSafeFolder(const QString& folder);
    ~LinkSafeFolder();
    LinkSafeFolder(const LinkSafeFolder&) = delete;
    LinkSafeFolder& operator=(const LinkSafeFolder&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // The folder's descriptor, for the *at calls (opened O_PATH).
    int Descriptor() const { return fd_; }
    // The system's error when the folder could not be opened (ELOOP: a link refused).
    int Error() const { return error_; }

    // Opens `name` in the folder for appending, creating it with `mode` when missing (`created`
    // then true). A link (dangling or not), anything but a regular file, and a file that has
    // another name (a hard link) are refused: -1, errno set.
    int OpenForAppend(const QByteArray& name, mode_t mode, bool* created = nullptr) const;

    // Writes the whole of `bytes` (a write cut short goes on); false on an error.
    static bool WriteAll(int fd, const QByteArray& bytes);

private:
    void Open(const QString& folder);
    void Fail(int error);

    int fd_ = -1;
    int error_ = 0;
};

} // namespace tess
