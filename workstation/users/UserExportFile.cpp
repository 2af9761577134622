#include "workstation/users/UserExportFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tess {

QString UserExportFile::BackupName(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    return info.dir().filePath(base + QStringLiteral(".BAK"));
}

UserExportFile::Backup UserExportFile::MakeBackup(const QString& path) {
    if (!QFile::exists(path))
        return Backup::None;
    const QString backup = BackupName(path);
    if (QFile::exists(backup) && !QFile::remove(backup))
        return Backup::Failed;
    if (!QFile::rename(path, backup))
        return Backup::Failed;
    return Backup::Made;
}

bool UserExportFile::Write(const QString& path, const QList<QByteArray>& lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QByteArray& line : lines)
        if (file.write(line) != line.size())
            return false;
    return file.flush();
}

} // namespace tess
