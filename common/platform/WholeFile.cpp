#include "common/platform/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tess {

WholeFile::WholeFile(const QString& path) : file_(path) {}

bool WholeFile::Open() {
    if (file_.open(QIODevice::WriteOnly))
        return true;
    reason_ = file_.errorString();
    return false;
}

bool WholeFile::Write(const QByteArray& bytes) {
    if (file_.write(bytes) == bytes.size())
        return true;
    return Fail(file_.errorString());
}

bool WholeFile::Commit() {
    if (!file_.isOpen())
        return false;
    // `commit()` flushes its buffer but renames whatever came of it: the flush is made and
    // checked first, then the bytes are synced to the disk (a file system that allocates late
    // tells a full disk only there).
    if (!file_.flush())
        return Fail(file_.errorString());
    if (::fsync(file_.handle()) != 0 && errno != EINVAL)
        return Fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (file_.commit())
        return true;
    reason_ = file_.errorString();
    return false;
}

bool WholeFile::Fail(const QString& reason) {
    reason_ = reason;
    if (file_.isOpen()) {
        file_.cancelWriting();
        // A cancelled file is removed, never renamed.
        file_.commit();
    }
    return false;
}

bool WholeFile::Save(const QString& path, const QByteArray& bytes, QString& reason) {
    WholeFile file(path);
    const bool saved = file.Open() && file.Write(bytes) && file.Commit();
    if (!saved)
        reason = file.Reason();
    return saved;
}

} // namespace tess
