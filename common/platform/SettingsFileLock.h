#pragma once

#include "common/platform/FileDescriptor.h"

#include <QString>
#include <chrono>

namespace tess {

// The lock every writer of a shared settings file takes around its read, change and write
// (a lock file beside it, "<file>.lock", locked with flock), so that two programs updating
// different values of one file never lose each other's write. A lock dies with its process, so
// none is left behind by a crash.
//
// The lock file is opened through the folder's `LinkSafeFolder`: a link, a named pipe or a
// folder planted under its name is refused at once. A lock another process holds (any account
// that may read the lock file may hold it) is waited for until the deadline only. A lock not
// taken is told once (FileProblems), and the writer goes on without it: its write stays atomic,
// only a concurrent writer's change may be lost.
class SettingsFileLock {
public:
    static constexpr std::chrono::milliseconds DefaultDeadline{2000};

    explicit SettingsFileLock(const QString& file,
                              std::chrono::milliseconds deadline = DefaultDeadline);

    // False when the lock was refused, or another process kept it for the whole wait.
    bool IsHeld() const { return lock_.IsOpen(); }
    // Why it is not held (ETIMEDOUT: held elsewhere past the deadline; see LinkSafeFolder).
    int Error() const { return error_; }

    static QString LockPath(const QString& file) { return file + QStringLiteral(".lock"); }

private:
    FileDescriptor lock_;
    int error_ = 0;
};

} // namespace tess
