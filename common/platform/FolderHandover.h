#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace tess {

// Hands a folder and everything in it to an account (owner and group) by descriptors alone, so
// that an account that may write in the folder, or holds a descriptor of a folder in it, cannot
// lead the hand-over out of it by putting a link where a folder was, however it times it:
//  - the top folder is given as a descriptor (reached from "/" by `SafeFolderPath`);
//  - every folder below is opened by its name in the folder above, which is held and already
//    handed over, never following a link (O_NOFOLLOW | O_DIRECTORY), and is handed over (its ACL
//    removed, its owner and group changed, writable by its new owner alone) before what it holds
//    is read: from then on no other account can change the names in it, nor through a
//    descriptor it kept;
//  - every other entry is opened without following it (O_PATH | O_NOFOLLOW) and its owner and
//    group changed through that descriptor: a link itself changes hands, never what it leads to;
//  - nothing is changed on another file system than the top folder's (a mount point is left as
//    it is), nor a file of more than one name (a hard link: its other names may lie anywhere,
//    and another account may have made it to a file of someone else's it may write); each such
//    entry is told, one line each.
// A top mode that gives the group and the others nothing (0700) gives them nothing below either:
// every folder and every file below loses its ACL and each right of the group and of the others
// (and its setuid, setgid and sticky bits), so that an account that kept a shell or a descriptor
// of a folder inside can neither open what it holds nor list it any more.
class FolderHandover {
public:
    using Tell = std::function<void(const QString& line)>;

    FolderHandover(uid_t owner, gid_t group) : owner_(owner), group_(group) {}

    // The mode the top folder is given (its setgid bit with it), e.g. 0700; without it the top
    // folder only loses the writing of its group and of the others, as the folders below (and,
    // when the mode gives the group and the others nothing, everything below is its owner's
    // alone: see above).
    void SetTopMode(mode_t mode) { topMode_ = mode; }

    // Hands over the folder held by `folder` (any descriptor of it, O_PATH included), named
    // `path` in what is told. True when every entry is the account's now; false when one was
    // left as it was or could not be changed (each told).
    bool Run(int folder, const QString& path, const Tell& tell);

    // The entries changed (the top folder included), and those left as they were.
    int Handed() const { return handed_; }
    int NotHanded() const { return notHanded_; }

    // The deepest folder entered below the top one; deeper ones are told and left.
    static constexpr int MaxDepth = 200;

private:
    bool HandFolder(int fd, const struct stat& info, mode_t mode, const QString& path,
                    const Tell& tell);
    bool Private() const { return topMode_ && (*topMode_ & 077) == 0; }
    mode_t BelowMode(mode_t mode) const;
    void Walk(int folder, const QString& path, int depth, const Tell& tell);
    void HandEntry(int folder, const QByteArray& name, const QString& path, int depth,
                   const Tell& tell);
    void Leave(const QString& path, const QString& why, const Tell& tell);

    uid_t owner_;
    gid_t group_;
    std::optional<mode_t> topMode_;
    dev_t device_ = 0;
    int handed_ = 0;
    int notHanded_ = 0;
};

} // namespace tess
