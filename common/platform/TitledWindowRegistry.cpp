#include "common/platform/TitledWindowRegistry.h"

#include "common/platform/PrivateFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sys/syscall.h>
#include <unistd.h>

namespace tess {

namespace {

QString TitleSub(const QString& title) {
    const QByteArray hash =
        QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("windows/") + QString::fromLatin1(hash);
}

PrivateFolder TitleFolder(const QString& title) {
    return PrivateFolder::Runtime(TitleSub(title));
}

QByteArray EntryName(qint64 pid) {
    return QByteArray::number(pid) + ".pid";
}

void RemoveEntry(const QString& title, qint64 pid) {
    const PrivateFolder folder = TitleFolder(title);
    if (folder.IsOpen())
        folder.Folder().Remove(EntryName(pid));
}

// The first bytes of a file of the kernel's about the process: what is looked for lies in them.
QByteArray ReadProc(qint64 pid, const char* name) {
    const LinkSafeFolder process(QStringLiteral("/proc/%1").arg(pid));
    const FileDescriptor fd = process.OpenForRead(name);
    if (!fd.IsOpen())
        return QByteArray();
    QByteArray bytes(4096, Qt::Uninitialized);
    const ssize_t got = ::read(fd.Get(), bytes.data(), bytes.size());
    bytes.resize(got > 0 ? got : 0);
    return bytes;
}

bool IsAlive(qint64 pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() ||
        (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM))
        return false;
    // A process that has ended but was not yet reaped by its parent is gone for our purpose.
    const QByteArray line = ReadProc(pid, "stat");
    const int close = line.lastIndexOf(')');
    return !(close > 0 && close + 2 < line.size() && line.at(close + 2) == 'Z');
}

// Whether the process runs as this account: every one of its user ids (real, effective,
// saved, file system) is this process's effective one.
bool RunsAsThisAccount(qint64 pid) {
    const QByteArray status = ReadProc(pid, "status");
    const qsizetype at = status.indexOf("\nUid:");
    if (at < 0)
        return false;
    const qsizetype end = status.indexOf('\n', at + 1);
    const QList<QByteArray> ids =
        status.mid(at + 5, end < 0 ? -1 : end - at - 5).simplified().split(' ');
    if (ids.size() != 4)
        return false;
    const QByteArray self = QByteArray::number(::geteuid());
    for (const QByteArray& id : ids)
        if (id != self)
            return false;
    return true;
}

} // namespace

QString TitledWindowRegistry::EntryFile(const QString& title, qint64 pid) {
    return TitleFolder(title).Path() + '/' + QFile::decodeName(EntryName(pid));
}

bool TitledWindowRegistry::Register(const QString& title) {
    const PrivateFolder folder = TitleFolder(title);
    if (!folder.IsOpen())
        return false;
    // A stale entry of this pid, or whatever else stands under its name, goes (a link as a
    // link); the entry is made anew, never opened through what was there.
    const QByteArray name = EntryName(QCoreApplication::applicationPid());
    folder.Folder().Remove(name);
    const FileDescriptor fd = folder.Folder().CreateNew(name, 0600);
    return fd.IsOpen() && LinkSafeFolder::WriteAll(fd.Get(), title.toUtf8());
}

void TitledWindowRegistry::Unregister(const QString& title) {
    const PrivateFolder folder = TitleFolder(title);
    if (folder.IsOpen())
        folder.Folder().Remove(EntryName(QCoreApplication::applicationPid()));
}

QList<qint64> TitledWindowRegistry::Owners(const QString& title) {
    QList<qint64> owners;
    const PrivateFolder folder = TitleFolder(title);
    if (!folder.IsOpen())
        return owners;
    for (const QByteArray& name : folder.Folder().List(".pid")) {
        bool ok = false;
        const qint64 pid = name.chopped(4).toLongLong(&ok);
        if (ok && IsAlive(pid))
            owners << pid;
        else
            folder.Folder().Remove(name);
    }
    return owners;
}

QList<qint64> TitledWindowRegistry::Owners(const QString& title,
                                           const QStringList& executableNames) {
    QList<qint64> owners;
    const qint64 self = QCoreApplication::applicationPid();
    for (const qint64 pid : Owners(title)) {
        if (IsOurs(pid, executableNames))
            owners << pid;
        else if (pid != self)
            RemoveEntry(title, pid);
    }
    return owners;
}

bool TitledWindowRegistry::IsOurs(qint64 pid, const QStringList& executableNames) {
    return RunsAsThisAccount(pid) && executableNames.contains(ExecutableName(pid));
}

QString TitledWindowRegistry::ExecutableName(qint64 pid) {
    QString name =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName();
    // The kernel marks a program file removed (a rebuild, an update) while the process runs.
    const QString removed = QStringLiteral(" (deleted)");
    if (name.endsWith(removed))
        name.chop(removed.size());
    return name;
}

int TitledWindowRegistry::EndOwners(const QString& title, const QStringList& executableNames,
                                    int waitMs) {
    int ended = 0;
    // Only our own programs of this account are ended: a stale entry whose pid now belongs to
    // another program or another account is dropped, never signalled.
    for (const qint64 pid : Owners(title, executableNames)) {
        if (pid == QCoreApplication::applicationPid())
            continue;
        // Held by a descriptor from before the last look at it: the signals reach this process
        // or none, even should its pid be taken again in between.
        const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (handle < 0)
            continue;
        const auto signal = [handle](int number) {
            return ::syscall(SYS_pidfd_send_signal, handle, number, nullptr, 0) == 0;
        };
        if (!IsOurs(pid, executableNames) || !signal(SIGTERM)) {
            ::close(handle);
            continue;
        }
        QDeadlineTimer deadline(waitMs);
        while (IsAlive(pid) && !deadline.hasExpired())
            QThread::msleep(10);
        if (IsAlive(pid)) {
            signal(SIGKILL);
            QThread::msleep(20);
        }
        ::close(handle);
        if (!IsAlive(pid)) {
            RemoveEntry(title, pid);
            ++ended;
        }
    }
    return ended;
}

} // namespace tess
