#pragma once

#include "common/platform/FileDescriptor.h"

#include <QString>

namespace tess {

// The single-instance guard of a program, named like the mutex it stands for
// ("KORVAL_TESSALINE_IHM"): an exclusive lock (flock) on a file in the account's runtime folder
// (PrivateFolder, through its LinkSafeFolder), held from Acquire to Release (or the guard's end).
// The kernel lets go of the lock with the process, whatever ends it and whichever host the file's
// contents name, so no stale lock stops a later start.
class SingleInstance {
public:
    explicit SingleInstance(QString name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another running process holds the name, or when no lock could be had
    // (`Problem()` then says why: no safe runtime folder, a file that cannot be made).
    bool Acquire();
    void Release();
    bool IsHeld() const { return lock_.IsOpen(); }
    // Why the last Acquire could not lock (French), empty when another process holds the name
    // or the lock is held.
    const QString& Problem() const { return problem_; }

private:
    QString name_;
    FileDescriptor lock_;
    QString problem_;
};

} // namespace tess
