#include "common/platform/SingleInstance.h"

#include "common/platform/PrivateFolder.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <unistd.h>

namespace tess {

SingleInstance::SingleInstance(QString name) : name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
    Release();
}

bool SingleInstance::Acquire() {
    if (fd_ >= 0)
        return true;
    problem_.clear();
    const PrivateFolder folder = PrivateFolder::Runtime();
    if (!folder.IsOpen()) {
        problem_ = folder.Problem();
        return false;
    }
    const QByteArray file = QFile::encodeName(name_) + ".lock";
    const int fd = folder.OpenFile(file, false);
    if (fd < 0) {
        problem_ = QStringLiteral("%1/%2 : %3")
                       .arg(folder.Path(), QFile::decodeName(file),
                            QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK)
            problem_ = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    // For whoever looks: the holder. The lock, not this text, decides.
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, holder.constData(), holder.size(), 0) < 0) {
        // Nothing: the text is for people only.
    }
    fd_ = fd;
    return true;
}

void SingleInstance::Release() {
    // The file stays: a process that opened it to wait for the lock must lock the same file
    // the next one makes.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace tess
