#pragma once

#include "common/platform/FolderAccount.h"
#include "common/platform/LinkSafeFolder.h"

#include <QString>
#include <functional>
#include <optional>
#include <sys/stat.h>

namespace tess {

// A folder reached from "/" one folder at a time through descriptors (each a LinkSafeFolder
// opened in the one above), taken only when
// no other account can replace a folder of its path: every folder on the way belongs to root,
// to the account or (for a member of group tessaline) to that group, and no other account may
// write it, but a sticky folder (such as /tmp) above a folder of root's or the account's own.
// A symbolic link on the way is followed only where it lies in a folder that no other account
// may change (never for root, never the folder itself); the folder itself is no link.
// What the folder itself must be beyond that (its owner, its mode) is the caller's to check on
// `Info()`, as the lock folder and the runtime folder ask for different things.
class SafeFolderPath {
public:
    enum class Fault {
        None,
        Link,          // a symbolic link that could have been placed by another account
        NotFolder,     // something else than a folder
        Owner,         // a folder of another account (`FaultOwner`)
        GroupWritable, // its group, not one the account trusts, may write it
        WorldWritable, // every account may write it
        CannotMake,    // missing and not made, or not opened (`Error`)
    };

    struct Options {
        // Missing folders are made: the last one 0700, then handed to `setUpMade` (the folder
        // above, held, and its name in it) for its owner and mode; those above it `parentMode`.
        bool make = false;
        mode_t parentMode = 0755;
        std::function<void(int parent, const QByteArray& name)> setUpMade;
    };

    SafeFolderPath(const QString& folder, const FolderAccount& account, const Options& options);
    SafeFolderPath(const QString& folder, const FolderAccount& account)
        : SafeFolderPath(folder, account, Options()) {}
    SafeFolderPath(const SafeFolderPath&) = delete;
    SafeFolderPath& operator=(const SafeFolderPath&) = delete;

    bool IsOpen() const { return folder_.has_value(); }
    // The folder, for the files in it; only when open.
    const LinkSafeFolder& Folder() const { return *folder_; }
    // Hands the folder over to the caller.
    LinkSafeFolder Release();
    const struct stat& Info() const { return info_; }

    Fault FaultFound() const { return fault_; }
    // The folder at fault, as reached (a link followed shows its target's path).
    const QString& FaultFolder() const { return faultFolder_; }
    // True when the fault lies above the folder asked for.
    bool FaultAbove() const { return faultAbove_; }
    uid_t FaultOwner() const { return faultOwner_; }
    int Error() const { return error_; }

    // The path walked, links followed.
    const QString& Path() const { return path_; }

    // The fault in words: "lien symbolique", "appartient au compte nobody, ni root ni ce
    // compte", …, for the folder itself, or "dossier parent <folder> : …" for one above it;
    // each French text goes through `translate` when one is given.
    using Translate = std::function<QString(const char*)>;
    QString FaultText(const Translate& translate = {}) const;

private:
    void Walk(const QString& folder, const FolderAccount& account, const Options& options);
    void Fail(Fault fault, const QString& folder, bool above, uid_t owner = 0, int error = 0);

    std::optional<LinkSafeFolder> folder_;
    struct stat info_ {};
    Fault fault_ = Fault::None;
    QString faultFolder_;
    bool faultAbove_ = false;
    uid_t faultOwner_ = 0;
    int error_ = 0;
    bool root_ = false;
    QString path_;
};

} // namespace tess
