/*
 * Mounts a 256 KiB tmpfs over a temporary folder so that a test can meet a file system with no
 * room left. A test puts its files there first, then calls Fill, which uses up the remaining
 * space, and afterwards looks at what the folder holds. If the mount fails, the constructor only
 * records the reason in problem_.
 */
#include "tests/support/FullFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tess::test {

FullFolder::FullFolder() {
    if (!dir_.isValid()) {
        problem_ = QStringLiteral("no temporary folder");
        return;
    }
    // Room for a few small files: what the tests put there first, then the filling.
    if (::mount("tessaline-full", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                MS_NOSUID | MS_NODEV, "size=256k,mode=0755") != 0) {
        problem_ = QStringLiteral("no tmpfs could be mounted (%1): a full file system needs root")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

// Unmounts only what the constructor mounted. MNT_DETACH takes the mount away at once even if a
// file in it is still open.
FullFolder::~FullFolder() {
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

QString FullFolder::FilePath(const QString& name) const {
    return QDir(dir_.path()).filePath(name);
}

// The flush pushes QFile's buffer to the system, so a lack of space shows in the result and not
// only at the close.
bool FullFolder::Put(const QString& name, const QByteArray& bytes) const {
    QFile file(FilePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

bool FullFolder::Fill() const {
    // O_EXCL makes a second call fail, as the filling file is still there; it must stay, because
    // removing it would free the space.
    const int fd = ::open(QFile::encodeName(FilePath(QStringLiteral(".filling"))).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Large pieces, then single bytes for the last page.
    bool full = false;
    for (const std::size_t piece : {std::size_t(4096), std::size_t(1)}) {
        const QByteArray bytes(qsizetype(piece), 'x');
        for (;;) {
            const ssize_t written = ::write(fd, bytes.constData(), piece);
            if (written < 0 && errno == ENOSPC) {
                full = true;
                break;
            }
            // Any other error ends this pass without marking the folder as full.
            if (written <= 0)
                break;
        }
    }
    ::close(fd);
    return full;
}

// The marker tells a file that cannot be opened from an empty one.
QByteArray FullFolder::Read(const QString& name) const {
    QFile file(FilePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Hidden files are included, so ".filling" is listed after Fill.
QStringList FullFolder::Names() const {
    return QDir(dir_.path())
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace tess::test
