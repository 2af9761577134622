#include "common/platform/SingleInstance.h"

#include "common/platform/DataFolder.h"

namespace tess {

SingleInstance::SingleInstance(QString name) : name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
    Release();
}

bool SingleInstance::Acquire() {
    if (held_)
        return true;
    lock_ = std::make_unique<QLockFile>(RuntimeFolder() + '/' + name_ + ".lock");
    lock_->setStaleLockTime(0); // only a dead owner makes the lock stale
    held_ = lock_->tryLock(0);
    if (!held_)
        lock_.reset();
    return held_;
}

void SingleInstance::Release() {
    if (held_ && lock_)
        lock_->unlock();
    lock_.reset();
    held_ = false;
}

} // namespace tess
