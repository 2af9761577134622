#include "common/platform/TitledWindowRegistry.h"

#include "common/platform/DataFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <unistd.h>

namespace tess {

namespace {

QString TitleFolder(const QString& title) {
    const QByteArray hash =
        QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    const QString folder = RuntimeFolder() + "/windows/" + QString::fromLatin1(hash);
    QDir().mkpath(folder);
    return folder;
}

bool IsAlive(qint64 pid) {
    if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM))
        return false;
    // A process that has ended but was not yet reaped by its parent is gone for our purpose.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        if (close > 0 && close + 2 < line.size() && line.at(close + 2) == 'Z')
            return false;
    }
    return true;
}

} // namespace

QString TitledWindowRegistry::EntryFile(const QString& title, qint64 pid) {
    return TitleFolder(title) + '/' + QString::number(pid) + ".pid";
}

bool TitledWindowRegistry::Register(const QString& title) {
    QFile file(EntryFile(title, QCoreApplication::applicationPid()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(title.toUtf8());
    return true;
}

void TitledWindowRegistry::Unregister(const QString& title) {
    QFile::remove(EntryFile(title, QCoreApplication::applicationPid()));
}

QList<qint64> TitledWindowRegistry::Owners(const QString& title) {
    QList<qint64> owners;
    const QDir folder(TitleFolder(title));
    for (const QString& name : folder.entryList({"*.pid"}, QDir::Files)) {
        bool ok = false;
        const qint64 pid = QFileInfo(name).completeBaseName().toLongLong(&ok);
        if (ok && IsAlive(pid))
            owners << pid;
        else
            QFile::remove(folder.filePath(name));
    }
    return owners;
}

QList<qint64> TitledWindowRegistry::Owners(const QString& title,
                                           const QStringList& executableNames) {
    QList<qint64> owners;
    for (const qint64 pid : Owners(title)) {
        if (executableNames.contains(ExecutableName(pid)))
            owners << pid;
        else if (pid != QCoreApplication::applicationPid())
            QFile::remove(EntryFile(title, pid));
    }
    return owners;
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
    // Only our own programs are ended: a stale entry whose pid now belongs to another program
    // is dropped, never killed.
    for (const qint64 pid : Owners(title, executableNames)) {
        if (pid == QCoreApplication::applicationPid())
            continue;
        if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0)
            continue;
        QDeadlineTimer deadline(waitMs);
        while (IsAlive(pid) && !deadline.hasExpired())
            QThread::msleep(10);
        if (IsAlive(pid)) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            QThread::msleep(20);
        }
        if (!IsAlive(pid)) {
            QFile::remove(EntryFile(title, pid));
            ++ended;
        }
    }
    return ended;
}

} // namespace tess
