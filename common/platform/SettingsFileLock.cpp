#include "common/platform/SettingsFileLock.h"

namespace tess {

namespace {
constexpr int LockWaitMs = 5000;
}

SettingsFileLock::SettingsFileLock(const QString& file) : lock_(file + ".lock") {
    held_ = lock_.tryLock(LockWaitMs);
}

} // namespace tess
