#pragma once

#include "common/platform/LinkSafeFolder.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tess {

// The user export file on disk: the backup of an existing file and the writing of the lines.
// The folder is held by a descriptor from the backup to the writing, and the file is named in
// it (`LinkSafeFolder`): a link slipped under the export's name between the two (a shared
// folder) is refused, never written through.
class UserExportFile {
public:
    enum class Backup { None, Made, Failed };

    explicit UserExportFile(const QString& path);

    // The name without its last extension, then ".BAK", in the same folder:
    // users.2024.csv -> users.2024.BAK.
    static QString BackupName(const QString& path);
    // Moves an existing file at the path to its backup name, an older backup deleted first.
    // Failed when either step failed: the file at the path is then left as it was.
    Backup MakeBackup() const;
    // Writes the lines (each already ended) in place of the file (a new file renamed over it
    // once every byte is on the disk, which keeps the old one's mode); false (and `reason`, when
    // given) when it cannot be written: what stood under the name stays.
    bool Write(const QList<QByteArray>& lines, QString* reason = nullptr) const;
    // Puts the backup `MakeBackup` made back under the file's name, over what stands there: an
    // export that failed leaves the earlier file where it was.
    bool RestoreBackup() const;

private:
    LinkSafeFolder folder_;
    QByteArray name_;
    QByteArray backup_;
};

} // namespace tess
