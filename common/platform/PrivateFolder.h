#pragma once

#include "common/platform/LinkSafeFolder.h"

#include <QString>
#include <optional>

namespace tess {

// A folder of this account alone (its owner, mode 0700) for the files the programs keep per
// account: the single-instance locks and the window registry's pid files. The runtime folder is
// the one folder of that kind: `tessaline` in $XDG_RUNTIME_DIR when that is the account's own
// 0700 folder (a session's; `runuser` and `sudo` may hand over root's or drop it), else in
// /run/user/<uid> when that is, else /run/tessaline when that is the account's own 0700 folder
// (the service's account, which has no session: its unit and the installer's step make it),
// else `.cache/tessaline-run-<host>` in the account's home when no other account may change
// that home (never a data folder the suite's group shares). Never a folder of a shared
// temporary folder, which any account could have made first. Every folder of the way is
// reached through descriptors and checked (SafeFolderPath); the files in it go through the
// folder's LinkSafeFolder (no link followed, regular files only, never waited on).
class PrivateFolder {
public:
    static constexpr char SuiteRunFolder[] = "/run/tessaline";

    // The runtime folder, or the folder `sub` ("windows/<hash>") in it, made when missing.
    // Refused: not open, with the reason; the first refusal of a process is told on stderr.
    static PrivateFolder Runtime(const QString& sub = QString());

    // The choice of the runtime folder, for the tests: the account's $XDG_RUNTIME_DIR, the
    // /run/user folder, the home folder and the suite's runtime folder as given.
    static PrivateFolder RuntimeFrom(const QString& runtimeDir, const QString& userRunDir,
                                     const QString& home, const QString& suiteRunDir = QString());

    bool IsOpen() const { return folder_.has_value(); }
    // The folder, for the files in it; only when open.
    const LinkSafeFolder& Folder() const { return *folder_; }
    const QString& Path() const { return path_; }
    // Why no folder could be had (French), empty when open.
    const QString& Problem() const { return problem_; }

    // `sub` in this folder, each of its folders made 0700 when missing and checked as this
    // account's own.
    PrivateFolder Below(const QString& sub) const;

private:
    static PrivateFolder Refused(const QString& problem);

    std::optional<LinkSafeFolder> folder_;
    QString path_;
    QString problem_;
};

} // namespace tess
