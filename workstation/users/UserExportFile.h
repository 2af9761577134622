#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tess {

// The user export file on disk: the backup of an existing file and the writing of the lines.
class UserExportFile {
public:
    enum class Backup { None, Made, Failed };

    // The name without its last extension, then ".BAK", in the same folder:
    // users.2024.csv -> users.2024.BAK.
    static QString BackupName(const QString& path);
    // Moves an existing file at `path` to its backup name, an older backup deleted first.
    // Failed when either step failed: the file at `path` is then left as it was.
    static Backup MakeBackup(const QString& path);
    // Writes the lines (each already ended) into the file, emptied first; false when it
    // cannot be written.
    static bool Write(const QString& path, const QList<QByteArray>& lines);
};

} // namespace tess
