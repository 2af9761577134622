#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace tess {

// A file written whole under a name: what is written goes to a new file beside it, which takes
// the name only once every byte is on the disk. A write, flush or sync that fails (a full disk)
// drops the new file and leaves the earlier one under the name as it was; `Reason()` says why.
// (A buffered `QSaveFile` whose last flush fails inside `commit()` still renames its new file
// over the old one: here the flush and the sync are checked before it.)
class WholeFile {
public:
    explicit WholeFile(const QString& path);

    // Makes the new file; false (and `Reason()`) when it cannot be made.
    bool Open();
    // The new file, to be written between `Open` and `Commit` by a writer of devices.
    QIODevice& Device() { return file_; }
    // Writes every byte of `bytes`; false when they were not all written.
    bool Write(const QByteArray& bytes);
    // Puts the new file in place of the old one once every byte written is on the disk. False
    // when a write failed before, or the bytes could not be flushed, synced or renamed: the new
    // file is then dropped and the old one stays.
    bool Commit();
    // Why the last step failed.
    const QString& Reason() const { return reason_; }

    // `bytes` written whole under `path`; false and `reason` when the earlier file stayed.
    static bool Save(const QString& path, const QByteArray& bytes, QString& reason);

private:
    // Drops the new file after a failure that `reason` words.
    bool Fail(const QString& reason);

    QSaveFile file_;
    QString reason_;
};

} // namespace tess
