#include "common/firebird/LockFolderWatch.h"

#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/LinkSafeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tess {

namespace {

// The folder a descriptor holds, as the kernel names it now.
QByteArray PathOf(int fd) {
    char path[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(link.constData(), path, sizeof path - 1);
    return length > 0 ? QByteArray(path, static_cast<int>(length)) : QByteArray();
}

} // namespace

LockFolderWatch::LockFolderWatch(QString folder) : folder_(std::move(folder)) {}

LockFolderWatch::~LockFolderWatch() {
    Forget();
}

void LockFolderWatch::Forget() {
    held_.reset();
    folderFd_ = -1;
    files_.clear();
}

QString LockFolderWatch::LostText() {
    return QStringLiteral("Dossier des verrous Firebird supprimé ou remplacé sous le programme "
                          "attaché, bases détachées jusqu'à un dossier vérifié : %1");
}

bool LockFolderWatch::IsEmbedded(const QString& database) {
    return database.startsWith(QLatin1Char('/'));
}

void LockFolderWatch::Record() {
    if (folder_.isEmpty())
        folder_ = FirebirdEnvironment::LockFolder();
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder_));
    if (folderFd_ < 0) {
        // Held through the gate: a link put in the folder's place is not taken for it.
        held_ = std::make_unique<LinkSafeFolder>(QFile::decodeName(path));
        folderFd_ = held_->IsOpen() ? held_->Descriptor() : -1;
        struct stat info {};
        if (folderFd_ < 0 || ::fstat(folderFd_, &info) != 0) {
            Forget();
            return;
        }
        device_ = info.st_dev;
        inode_ = info.st_ino;
    }
    const Change change = Check();
    if (change == Change::FolderGone || change == Change::FolderReplaced)
        return;

    // The engine's files of this process: its mappings whose file lies in the folder, each
    // taken while its name still leads to the mapped file (one already replaced is not ours to
    // watch: it belongs to an earlier folder).
    const QByteArray held = PathOf(folderFd_) + '/';
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return;
    files_.clear();
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const int at = line.indexOf(held);
        if (at < 0)
            continue;
        const QByteArray name = line.mid(at + held.size());
        if (name.isEmpty() || name.contains('/') || name.contains(' '))
            continue;
        // "address perms offset major:minor inode path"
        const QList<QByteArray> fields = line.left(at).simplified().split(' ');
        if (fields.size() < 5)
            continue;
        const QList<QByteArray> numbers = fields[3].split(':');
        bool inodeOk = false;
        const ino_t inode = static_cast<ino_t>(fields[4].toULongLong(&inodeOk));
        if (numbers.size() != 2 || !inodeOk)
            continue;
        const dev_t device =
            makedev(numbers[0].toUInt(nullptr, 16), numbers[1].toUInt(nullptr, 16));
        struct stat info {};
        if (::fstatat(folderFd_, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            info.st_ino != inode || info.st_dev != device)
            continue;
        bool known = false;
        for (const File& file : files_)
            known = known || file.name == name;
        if (!known)
            files_.push_back({name, device, inode});
    }
}

LockFolderWatch::Change LockFolderWatch::Check() {
    if (folderFd_ < 0)
        return Change::None;
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder_));
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return Change::FolderGone;
    if (info.st_dev != device_ || info.st_ino != inode_)
        return Change::FolderReplaced;
    // By name under the path, not under the descriptor: the folder held is the one at the path.
    // A file that the engine let go (its database detached everywhere, its lock table removed
    // by the last one) and that another attachment made anew is not this process's any more.
    for (auto it = files_.begin(); it != files_.end();) {
        const QByteArray named = path + '/' + it->name;
        const bool gone = ::lstat(named.constData(), &info) != 0;
        if (!gone && info.st_dev == it->device && info.st_ino == it->inode) {
            ++it;
            continue;
        }
        if (StillMapped(*it))
            return gone ? Change::FileGone : Change::FileReplaced;
        it = files_.erase(it);
    }
    return Change::None;
}

bool LockFolderWatch::StillMapped(const File& file) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return true;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // "address perms offset major:minor inode path"
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || !line.contains(file.name))
            continue;
        const QList<QByteArray> numbers = fields[3].split(':');
        if (numbers.size() == 2 && fields[4].toULongLong() == file.inode &&
            makedev(numbers[0].toUInt(nullptr, 16), numbers[1].toUInt(nullptr, 16)) == file.device)
            return true;
    }
    return false;
}

QStringList LockFolderWatch::Files() const {
    QStringList names;
    for (const File& file : files_)
        names << QFile::decodeName(file.name);
    return names;
}

} // namespace tess
