/*
 * Renames an existing export file aside, writes the new one under its name and can put the old one
 * back. Both file names are computed once from the path, and the file operations name them inside
 * the one folder object. MakeBackup comes before Write, and RestoreBackup has something to move
 * only after a backup was made.
 */
#include "workstation/users/UserExportFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace tess {

UserExportFile::UserExportFile(const QString& path)
    : folder_(QFileInfo(path).absolutePath()), name_(QFile::encodeName(QFileInfo(path).fileName())),
      backup_(QFile::encodeName(QFileInfo(BackupName(path)).fileName())) {}

QString UserExportFile::BackupName(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts no extension: users.csv gives users.BAK, but .users gives
    // .users.BAK.
    const QString base = dot > 0 ? name.left(dot) : name;
    return info.dir().filePath(base + QStringLiteral(".BAK"));
}

UserExportFile::Backup UserExportFile::MakeBackup() const {
    struct stat st {};
    if (!folder_.Stat(name_, st))
        return errno == ENOENT ? Backup::None : Backup::Failed;
    if (folder_.Stat(backup_, st) && !folder_.Remove(backup_))
        return Backup::Failed;
    if (!folder_.Rename(name_, backup_))
        return Backup::Failed;
    return Backup::Made;
}

bool UserExportFile::Write(const QList<QByteArray>& lines, QString* reason) const {
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line;
    if (folder_.Rewrite(name_, bytes, 0666, [](int fd, const struct stat* old) {
            // The mask drops the file type from st_mode and leaves the permission, set-id and
            // sticky bits.
            if (old)
                ::fchmod(fd, old->st_mode & 07777);
        }))
        return true;
    if (reason)
        *reason = LinkSafeFolder::Reason(errno);
    return false;
}

bool UserExportFile::RestoreBackup() const {
    return folder_.Rename(backup_, name_);
}

} // namespace tess
