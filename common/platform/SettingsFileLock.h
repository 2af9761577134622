#pragma once

#include <QLockFile>
#include <QString>

namespace tess {

// The lock every writer of a shared settings file takes around its read, change and write
// (a lock file beside it, "<file>.lock"), so that two programs updating different values of
// one file never lose each other's write. A lock left by a crashed process is taken over.
class SettingsFileLock {
public:
    explicit SettingsFileLock(const QString& file);

    // False when another process kept the file locked for the whole wait.
    bool IsHeld() const { return held_; }

private:
    QLockFile lock_;
    bool held_ = false;
};

} // namespace tess
