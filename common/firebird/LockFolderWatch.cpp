#include "common/firebird/LockFolderWatch.h"

#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/FileDescriptor.h"
#include "common/platform/LinkSafeFolder.h"
#include "common/platform/ProcessMappings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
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

// The name the engine gives the lock table of a database.
constexpr char LockTablePrefix[] = "fb_lock_";

// A file a process maps, as /proc/<process>/maps tells it.
using Mapping = ProcessMappings::Mapping;

std::vector<Mapping> Mappings(const QByteArray& process = "self") {
    return ProcessMappings::Of(process);
}

// The descriptors a process has open, each with the file it leads to (its device and inode
// and the kernel's name for it); an unreadable list (another account's process) gives none.
struct OpenFile {
    int fd;
    dev_t device;
    ino_t inode;
    QByteArray path;
};

std::vector<OpenFile> OpenFiles(const QByteArray& process = "self") {
    std::vector<OpenFile> open;
    const QByteArray descriptors = "/proc/" + process + "/fd";
    DIR* entries = ::opendir(descriptors.constData());
    if (!entries)
        return open;
    while (const dirent* entry = ::readdir(entries)) {
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray link = descriptors + '/' + entry->d_name;
        struct stat info {};
        char target[PATH_MAX];
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        if (length <= 0 || ::stat(link.constData(), &info) != 0)
            continue;
        open.push_back(
            {std::atoi(entry->d_name), info.st_dev, info.st_ino, QByteArray(target, int(length))});
    }
    ::closedir(entries);
    return open;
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
    astray_ = false;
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
            // Attached while the folder was gone: the lock table lies in no folder at the path.
            astray_ = MapsAstray();
            return;
        }
        device_ = info.st_dev;
        inode_ = info.st_ino;
    }
    const Change change = Check();
    if (change != Change::None && change != Change::FileGone && change != Change::FileReplaced)
        return;

    // The engine's files of this process: its mappings whose file lies in the folder, each
    // taken while its name still leads to the mapped file (one already replaced is not ours to
    // watch: it belongs to an earlier folder).
    const QByteArray held = PathOf(folderFd_) + '/';
    for (const Mapping& mapping : Mappings()) {
        if (mapping.deleted || !mapping.path.startsWith(held))
            continue;
        const QByteArray name = mapping.path.mid(held.size());
        if (name.isEmpty() || name.contains('/'))
            continue;
        struct stat info {};
        if (::fstatat(folderFd_, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            info.st_ino != mapping.inode || info.st_dev != mapping.device)
            continue;
        bool known = false;
        for (const File& file : files_)
            known = known || (file.name == name && file.inode == mapping.inode);
        if (!known)
            files_.push_back({name, mapping.device, mapping.inode});
    }
    // The lock table of an attachment made while the folder was removed or replaced lies where
    // no process coming later finds it.
    astray_ = astray_ || MapsAstray();
}

bool LockFolderWatch::MapsAstray() const {
    const QByteArray held = folderFd_ >= 0 ? PathOf(folderFd_) + '/' : QByteArray();
    for (const Mapping& mapping : Mappings()) {
        const QByteArray name = mapping.path.mid(mapping.path.lastIndexOf('/') + 1);
        if (!name.startsWith(LockTablePrefix))
            continue;
        if (held.isEmpty() || mapping.deleted || mapping.path != held + name)
            return true;
        struct stat info {};
        if (::fstatat(folderFd_, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            info.st_ino != mapping.inode || info.st_dev != mapping.device)
            return true;
    }
    return false;
}

void LockFolderWatch::KeepLost() {
    const std::vector<OpenFile> open = OpenFiles();
    const auto keep = [this, &open](const QByteArray& name, dev_t device, ino_t inode) {
        if (!name.startsWith(LockTablePrefix))
            return;
        for (const LostTable& table : lost_)
            if (table.file.device == device && table.file.inode == inode)
                return;
        // Referenced by a descriptor of its own (a new opening through the engine's descriptor,
        // which shares none of the engine's locks), so that the system cannot give its inode to
        // another file while the process waits: a lock on that inode is then on the lost table.
        // A table the engine holds no descriptor of here cannot be referenced, nor told from a
        // file that takes its inode later, and is not kept.
        for (const OpenFile& file : open) {
            if (file.device != device || file.inode != inode)
                continue;
            const QByteArray link = "/proc/self/fd/" + QByteArray::number(file.fd);
            FileDescriptor reference(::open(link.constData(), O_RDONLY | O_CLOEXEC));
            struct stat info {};
            if (reference.IsOpen() && ::fstat(reference.Get(), &info) == 0 &&
                info.st_dev == device && info.st_ino == inode) {
                lost_.push_back({{name, device, inode}, std::move(reference)});
                return;
            }
        }
    };
    for (const File& file : files_)
        keep(file.name, file.device, file.inode);
    for (const Mapping& mapping : Mappings())
        keep(mapping.path.mid(mapping.path.lastIndexOf('/') + 1), mapping.device, mapping.inode);
}

std::optional<LockFolderWatch::HeldLock> LockFolderWatch::ParseLockLine(const QByteArray& line) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    for (int i = 1; i < fields.size(); ++i) {
        const QList<QByteArray> id = fields[i].split(':');
        if (id.size() != 3)
            continue;
        bool number = false;
        const long pid = fields[i - 1].toLong(&number);
        if (!number)
            return std::nullopt;
        return HeldLock{makedev(id[0].toUInt(nullptr, 16), id[1].toUInt(nullptr, 16)),
                        static_cast<ino_t>(id[2].toULongLong()), static_cast<pid_t>(pid)};
    }
    return std::nullopt;
}

std::vector<LockFolderWatch::HeldLock> LockFolderWatch::HeldLocks() {
    std::vector<HeldLock> held;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return held;
    for (const QByteArray& line : locks.readAll().split('\n'))
        if (const std::optional<HeldLock> lock = ParseLockLine(line))
            held.push_back(*lock);
    return held;
}

QByteArray LockFolderWatch::LockTableName(dev_t device, ino_t inode) {
    // The engine's id of a file: its device and inode as they lie in memory, in hexadecimal.
    const quint64 parts[] = {static_cast<quint64>(device), static_cast<quint64>(inode)};
    QByteArray id;
    for (quint64 part : parts)
        for (int byte = 0; byte < 8; ++byte)
            id += static_cast<char>((part >> (8 * byte)) & 0xff);
    return LockTablePrefix + id.toHex();
}

bool LockFolderWatch::HoldsOtherTable(pid_t pid, const QByteArray& name, const struct stat* table) {
    const QByteArray process = QByteArray::number(pid);
    const QByteArray tail = '/' + name;
    const auto other = [&](const QByteArray& path, dev_t device, ino_t inode) {
        return path.endsWith(tail) && (!table || device != table->st_dev || inode != table->st_ino);
    };
    for (const Mapping& mapping : Mappings(process))
        if (other(mapping.path, mapping.device, mapping.inode))
            return true;
    for (const OpenFile& file : OpenFiles(process)) {
        QByteArray path = file.path;
        if (path.endsWith(" (deleted)"))
            path.chop(10);
        if (other(path, file.device, file.inode))
            return true;
    }
    return false;
}

bool LockFolderWatch::HeldHere(dev_t device, ino_t inode) {
    for (const OpenFile& file : OpenFiles())
        if (file.device == device && file.inode == inode)
            return true;
    for (const Mapping& mapping : Mappings())
        if (mapping.device == device && mapping.inode == inode)
            return true;
    return false;
}

pid_t LockFolderWatch::OtherTableHolder(const QString& database) const {
    const QByteArray file = QFile::encodeName(database);
    struct stat info {};
    if (::stat(file.constData(), &info) != 0)
        return 0;
    const QString folder = folder_.isEmpty() ? FirebirdEnvironment::LockFolder() : folder_;
    const QByteArray name = LockTableName(info.st_dev, info.st_ino);
    const QByteArray table = QFile::encodeName(QDir::cleanPath(folder)) + '/' + name;
    const pid_t self = ::getpid();
    pid_t other = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            ::usleep(25000);
        struct stat tableInfo {};
        const bool tableThere = ::lstat(table.constData(), &tableInfo) == 0;
        const std::vector<HeldLock> locks = HeldLocks();
        other = 0;
        for (const HeldLock& lock : locks) {
            if (lock.device != info.st_dev || lock.inode != info.st_ino || lock.pid == self)
                continue;
            bool sharesTable = false;
            for (const HeldLock& held : locks)
                sharesTable = sharesTable ||
                              (tableThere && held.pid == lock.pid &&
                               held.device == tableInfo.st_dev && held.inode == tableInfo.st_ino);
            // A lock on the database file alone is no engine (any account that may read the
            // file may `flock` it): an engine maps the database's lock table, or has it open.
            // The process looked into is the one that holds the lock now: /proc/locks names the
            // one that took it, which may have ended and left it to a program it started.
            if (!sharesTable && HoldsOtherTable(LockHolder(lock.pid, lock.device, lock.inode), name,
                                                tableThere ? &tableInfo : nullptr)) {
                other = lock.pid;
                break;
            }
        }
        if (other == 0)
            return 0;
    }
    return other;
}

namespace {

// Whether process `pid` holds the lock `locker` took on the file: a descriptor of it leads to
// the file, and the open file it leads to carries that lock (its fdinfo lists the open file's
// locks, each with the id of the process that took it). False when this account may not look.
bool HoldsLock(const QByteArray& pid, dev_t device, ino_t inode, pid_t locker) {
    const QByteArray proc = "/proc/" + pid;
    DIR* entries = ::opendir((proc + "/fd").constData());
    if (!entries)
        return false;
    bool holds = false;
    while (const dirent* entry = holds ? nullptr : ::readdir(entries)) {
        struct stat info {};
        if (entry->d_name[0] == '.' ||
            ::stat((proc + "/fd/" + entry->d_name).constData(), &info) != 0 ||
            info.st_dev != device || info.st_ino != inode)
            continue;
        QFile fdinfo(QFile::decodeName(proc + "/fdinfo/" + entry->d_name));
        if (!fdinfo.open(QIODevice::ReadOnly))
            continue;
        // "lock:\t1: FLOCK  ADVISORY  READ 11063 fe:00:10953774 0 EOF": the process at its
        // place, not any number of the line (a byte range's offset may equal a pid).
        for (const QByteArray& line : fdinfo.readAll().split('\n')) {
            if (!line.startsWith("lock:"))
                continue;
            const std::optional<LockFolderWatch::HeldLock> lock =
                LockFolderWatch::ParseLockLine(line);
            holds = holds || (lock && lock->pid == locker);
        }
    }
    ::closedir(entries);
    return holds;
}

} // namespace

pid_t LockFolderWatch::LockHolder(pid_t locker, dev_t device, ino_t inode) {
    if (HoldsLock(QByteArray::number(locker), device, inode, locker))
        return locker;
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return locker;
    pid_t holder = 0;
    while (const dirent* entry = holder ? nullptr : ::readdir(processes)) {
        bool number = false;
        const pid_t pid = static_cast<pid_t>(QByteArray(entry->d_name).toLong(&number));
        if (number && pid != ::getpid() && HoldsLock(entry->d_name, device, inode, locker))
            holder = pid;
    }
    ::closedir(processes);
    return holder != 0 ? holder : locker;
}

pid_t LockFolderWatch::LostTableHolder() const {
    if (lost_.empty())
        return 0;
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder_));
    // Each lost table's inode is referenced here (`KeepLost`): no other file can have it, so a
    // lock on it is a lock on the table, whichever process holds it.
    for (const HeldLock& lock : HeldLocks()) {
        for (const LostTable& table : lost_) {
            const File& file = table.file;
            if (file.device != lock.device || file.inode != lock.inode)
                continue;
            struct stat info {};
            const QByteArray named = path + '/' + file.name;
            if (::lstat(named.constData(), &info) == 0 && info.st_ino == file.inode &&
                info.st_dev == file.device)
                continue;
            return lock.pid;
        }
    }
    return 0;
}

LockFolderWatch::Change LockFolderWatch::Check() {
    if (astray_)
        return Change::Astray;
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
    for (const Mapping& mapping : Mappings())
        if (mapping.inode == file.inode && mapping.device == file.device &&
            mapping.path.contains(file.name))
            return true;
    return false;
}

QStringList LockFolderWatch::Files() const {
    QStringList names;
    for (const File& file : files_)
        names << QFile::decodeName(file.name);
    return names;
}

} // namespace tess
