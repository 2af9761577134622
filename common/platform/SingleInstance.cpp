#include "common/platform/SingleInstance.h"

#include "common/platform/PrivateFolder.h"

#include <QFile>

#include <cerrno>
#include <chrono>

namespace tess {

SingleInstance::SingleInstance(QString name) : name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
    Release();
}

bool SingleInstance::Acquire() {
    if (IsHeld())
        return true;
    problem_.clear();
    const PrivateFolder runtime = PrivateFolder::Runtime();
    if (!runtime.IsOpen()) {
        problem_ = runtime.Problem();
        return false;
    }
    const LinkSafeFolder& folder = runtime.Folder();
    const QByteArray file = QFile::encodeName(name_) + ".lock";
    FileDescriptor lock = folder.Lock(file, std::chrono::milliseconds(0), 0600);
    // Anything but a lock file under the name (only this account or root could have put it in
    // this account's own folder) is taken away, not followed, and the lock made anew.
    if (!lock.IsOpen() && errno != ETIMEDOUT && errno != EISDIR && folder.Remove(file))
        lock = folder.Lock(file, std::chrono::milliseconds(0), 0600);
    if (!lock.IsOpen()) {
        // Held by another running process: no problem, the program is running.
        if (errno != ETIMEDOUT)
            problem_ =
                QStringLiteral("%1/%2 : %3")
                    .arg(runtime.Path(), QFile::decodeName(file), LinkSafeFolder::Reason(errno));
        return false;
    }
    lock_ = std::move(lock);
    return true;
}

void SingleInstance::Release() {
    // The file stays: a process that opened it to wait for the lock must lock the same file
    // the next one makes.
    lock_.Close();
}

} // namespace tess
