/*
 * Makes a single attempt at the lock, in the constructor; failure throws nothing and is left for
 * the caller to read from the object.
 */
#include "common/platform/SettingsFileLock.h"

#include "common/platform/FileProblems.h"
#include "common/platform/LinkSafeFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace tess {

SettingsFileLock::SettingsFileLock(const QString& file, std::chrono::milliseconds deadline) {
    const QFileInfo info(LockPath(file));
    const LinkSafeFolder folder(info.absolutePath(), LinkSafeFolder::Missing::Create);
    lock_ = folder.Lock(QFile::encodeName(info.fileName()), deadline);
    // Built from the absolute path, so success and failure name the same problem even when callers
    // give different relative paths.
    const QString problem = QStringLiteral("lock:") + info.absoluteFilePath();
    if (lock_.IsOpen()) {
        FileProblems::Over(problem);
        return;
    }
    error_ = folder.IsOpen() ? errno : folder.Error();
    FileProblems::Tell(problem, QStringLiteral("Verrou de réglages non pris : %1 : %2 ; "
                                               "réglages écrits sans lui")
                                    .arg(info.absoluteFilePath(), LinkSafeFolder::Reason(error_)));
}

} // namespace tess
