#include "install/database-door/InstanceEngines.h"

#include "common/platform/ProcessMappings.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tess {

namespace {

std::optional<InstanceEngines::Folder> FolderAt(const QByteArray& path) {
    struct stat seen {};
    if (::stat(path.constData(), &seen) != 0 || !S_ISDIR(seen.st_mode))
        return std::nullopt;
    return InstanceEngines::Folder{seen.st_dev, seen.st_ino};
}

QByteArray Link(const QByteArray& path) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.constData(), target, sizeof target);
    return length > 0 ? QByteArray(target, static_cast<int>(length)) : QByteArray();
}

} // namespace

InstanceEngines::InstanceEngines(const QString& lockFolder)
    : path_(QFile::encodeName(QDir::cleanPath(lockFolder))), uid_(geteuid()) {}

QList<pid_t> InstanceEngines::Children() {
    QList<pid_t> children;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile list(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& word : list.readAll().split(' ')) {
            bool ok = false;
            const pid_t pid = word.trimmed().toInt(&ok);
            if (ok && pid > 0 && !children.contains(pid))
                children << pid;
        }
    }
    return children;
}

bool InstanceEngines::Uses(const QByteArray& pid, Engine& engine) const {
    const QByteArray proc = "/proc/" + pid;
    const QByteArray inside = path_ + '/';
    bool uses = false, namesOne = false;
    QFile environment(QFile::decodeName(proc + "/environ"));
    if (environment.open(QIODevice::ReadOnly)) {
        for (const QByteArray& variable : environment.readAll().split('\0')) {
            namesOne = namesOne || variable.startsWith("FIREBIRD_LOCK=");
            uses = uses || variable == "FIREBIRD_LOCK=" + path_ ||
                   variable == "FIREBIRD_LOCK=" + inside;
        }
    }
    const QByteArray cwd = Link(proc + "/cwd");
    uses = uses || cwd == path_;
    // A process that names no lock folder and works elsewhere uses the engine's default one:
    // its mappings are not read (as root, the door's tests run beside every process of root's).
    if (!uses && !namesOne)
        return false;
    // Its lock tables: the engine's files ("fb…") mapped shared and writable, and any such
    // mapping of the folder at the path.
    std::optional<Folder> tables;
    bool mapsTables = false, astray = false;
    for (const ProcessMappings::Mapping& mapping : ProcessMappings::Of(pid)) {
        const int slash = mapping.path.lastIndexOf('/');
        if (!mapping.sharedWritable || slash < 0 ||
            (!mapping.path.startsWith(inside) && !mapping.path.mid(slash + 1).startsWith("fb")))
            continue;
        uses = uses || mapping.path.startsWith(inside);
        struct stat file {};
        const std::optional<Folder> folder = FolderAt(mapping.path.left(slash));
        // A table removed, or whose name now leads to another file, lies in no folder at all.
        if (mapping.deleted || !folder || ::stat(mapping.path.constData(), &file) != 0 ||
            file.st_dev != mapping.device || file.st_ino != mapping.inode ||
            (mapsTables && tables != folder))
            astray = true;
        mapsTables = true;
        tables = folder;
    }
    if (!uses)
        return false;
    engine.astray = astray;
    engine.folder = astray ? std::nullopt : mapsTables ? tables : FolderAt(proc + "/cwd");
    return true;
}

QList<InstanceEngines::Engine> InstanceEngines::Find() const {
    QList<Engine> engines;
    const QList<pid_t> children = Children();
    const pid_t self = getpid();
    DIR* entries = ::opendir("/proc");
    if (!entries)
        return engines;
    while (const dirent* entry = ::readdir(entries)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || number <= 0 || number == self)
            continue;
        const pid_t pid = static_cast<pid_t>(number);
        const QByteArray name(entry->d_name);
        struct stat process {};
        if (::stat(("/proc/" + name).constData(), &process) != 0 || process.st_uid != uid_)
            continue;
        // The descriptor first: what is read of the number afterwards is of the process it names
        // (or of nothing, once it has ended).
        Engine engine{pid, std::nullopt, Handle(pid)};
        if (::stat(("/proc/" + name).constData(), &process) != 0 || process.st_uid != uid_)
            continue;
        if (Uses(name, engine) || children.contains(pid))
            engines << engine;
    }
    ::closedir(entries);
    // Every child of the door is an engine, whatever it shows: one between its fork and its
    // start, one ended and not yet reaped (the door reaps it, and sees how it ended, before the
    // drain that ended it is over).
    for (pid_t pid : children) {
        const auto known = std::find_if(engines.cbegin(), engines.cend(),
                                        [pid](const Engine& engine) { return engine.pid == pid; });
        if (known == engines.cend())
            engines << Engine{pid, std::nullopt, Handle(pid)};
    }
    return engines;
}

bool InstanceEngines::AllOn(const QList<Engine>& engines, const Folder& folder) {
    return std::all_of(engines.cbegin(), engines.cend(),
                       [&](const Engine& engine) { return engine.folder == folder; });
}

std::shared_ptr<FileDescriptor> InstanceEngines::Handle(pid_t pid) {
    return std::make_shared<FileDescriptor>(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

void InstanceEngines::Signal(const QList<Engine>& engines, int signal) {
    for (const Engine& engine : engines)
        if (engine.handle && engine.handle->IsOpen())
            ::syscall(SYS_pidfd_send_signal, engine.handle->Get(), signal, nullptr, 0);
}

bool InstanceEngines::EndedMidWork(int status) {
    if (!WIFSIGNALED(status))
        return false;
    const int signal = WTERMSIG(status);
    return signal != SIGTERM && signal != SIGINT && signal != SIGHUP;
}

bool InstanceEngines::EndedOnBusError(int status) {
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS;
}

} // namespace tess
