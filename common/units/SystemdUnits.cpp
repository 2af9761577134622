#include "common/units/SystemdUnits.h"

#include "common/DatabaseMachineSettings.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/net/HeldPort.h"
#include "common/platform/DataFolder.h"
#include "common/platform/ProcessRunner.h"
#include "common/platform/Registry.h"
#include "common/platform/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace tess {

QString SystemdUnits::UnitFolderSetting() {
    const QString folder =
        Registry::ReadString(Registry::Root::Machine, SettingsKey, QStringLiteral("UnitFolder"));
    return folder.isEmpty() ? DefaultUnitFolder : folder;
}

SystemdUnits::Found SystemdUnits::ForThisProgram() {
    Found found;
    found.unitFolder = UnitFolderSetting();
    found.programPath = QCoreApplication::applicationFilePath();
    found.dataFolder = DataFolder();
    for (const char* name :
         {"PUBLIC", "ALLUSERSPROFILE", "TESSALINE_REGISTRY_DIR", "TESSALINE_FIREBIRD_ROOT"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            found.environment << QLatin1String(name) + QLatin1Char('=') + value;
    }
    // The lock folder the other programs use, named in the unit for whoever reads it; none when
    // the machine's databases are on a server (the installed suite's local one).
    DatabaseMachineSettings::Stored stored;
    DatabaseMachineSettings::Read(stored);
    found.embeddedDatabases = stored.serverPrefix.trimmed().isEmpty();
    if (found.embeddedDatabases || !qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        found.lockFolder = FirebirdEnvironment::LockFolder();
        found.environment << QStringLiteral("FIREBIRD_LOCK=") + found.lockFolder;
    }
    found.firebirdRoot = FirebirdEnvironment::Root();
    // Only the machine's own unit folder is read by its manager; another (a test's) is not.
    found.managerReadsUnitFolder = QDir::cleanPath(found.unitFolder) == DefaultUnitFolder;
    found.systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    return found;
}

QString SystemdUnits::Quoted(const QString& value) {
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QStringList SystemdUnits::ListenAddresses(const QHostAddress& address, quint16 port) {
    QStringList sides;
    for (const QHostAddress& side : HeldPort::Sides(address)) {
        const QString host = side.protocol() == QAbstractSocket::IPv4Protocol
                                 ? side.toString()
                                 : QLatin1Char('[') +
                                       QHostAddress(side.toIPv6Address()).toString() +
                                       QLatin1Char(']');
        sides << QStringLiteral("%1:%2").arg(host).arg(port);
    }
    return sides;
}

QString SystemdUnits::ListenStreams(const QHostAddress& address, quint16 port) {
    QString lines;
    for (const QString& side : ListenAddresses(address, port))
        lines += QStringLiteral("ListenStream=") + side + QLatin1Char('\n');
    return lines;
}

QString SystemdUnits::SocketTail(const QString& service, int backlog) {
    QString text;
    // Each port held whole: the any address by one socket taking IPv4 and IPv6 alike, the IPv6
    // twin of the loopback address beside the IPv4 one.
    text += QStringLiteral("BindIPv6Only=both\n");
    // One service takes the sockets and accepts on them itself.
    text += QStringLiteral("Accept=no\n");
    text += QStringLiteral("Service=") + service + QLatin1Char('\n');
    if (backlog > 0)
        text += QStringLiteral("Backlog=%1\n").arg(backlog);
    return text;
}

QString SystemdUnits::ServiceSection(const Found& run, const QString& user, const QString& group) {
    QString text;
    text += QStringLiteral("[Service]\n");
    // The program stays in the foreground; SIGTERM is the manager's stop.
    text += QStringLiteral("Type=simple\n");
    text += QStringLiteral("ExecStart=") + Quoted(run.programPath) + QLatin1Char('\n');
    // A crash or a failed exit starts it again. Five seconds apart, the starts never reach the
    // manager's default limit (five in ten seconds), so it keeps trying. A stop asked for
    // (SIGTERM) is no failure.
    text += QStringLiteral("Restart=on-failure\n");
    text += QStringLiteral("RestartSec=5\n");
    // Its own account, never root; whatever it runs gains no privilege either.
    text += QStringLiteral("User=") + user + QLatin1Char('\n');
    text += QStringLiteral("Group=") + group + QLatin1Char('\n');
    text += QStringLiteral("NoNewPrivileges=yes\n");
    // The whole system read-only but the folders it writes: the databases, the logs and
    // Tessaline.ini in the data folder, and the engine's lock folder.
    text += QStringLiteral("ProtectSystem=strict\n");
    // The data folder must be there for the program to run at all; a lock folder elsewhere may
    // be missing ("-"): the unit still starts and the program says why it cannot use it,
    // where a missing path would stop the unit before it (226/NAMESPACE).
    const QString data = QDir::cleanPath(run.dataFolder);
    text += QStringLiteral("ReadWritePaths=") + Quoted(data) + QLatin1Char('\n');
    const QString lock = QDir::cleanPath(run.lockFolder);
    if (!run.lockFolder.isEmpty() && lock != data && !lock.startsWith(data + QLatin1Char('/')))
        text += QStringLiteral("ReadWritePaths=-") + Quoted(lock) + QLatin1Char('\n');
    // A temporary folder of its own: nothing it keeps there is shared with another program.
    text += QStringLiteral("PrivateTmp=yes\n");
    // The runtime folder of the service and the gateway (the same account): /run/tessaline,
    // the account's alone, kept across restarts; never in the data folder the group shares.
    text += QStringLiteral("RuntimeDirectory=tessaline\n");
    text += QStringLiteral("RuntimeDirectoryMode=0700\n");
    text += QStringLiteral("RuntimeDirectoryPreserve=yes\n");
    for (const QString& variable : run.environment)
        text += QStringLiteral("Environment=") + Quoted(variable) + QLatin1Char('\n');
    return text;
}

QString SystemdUnits::ServiceUnit(const QString& unitLines, const Found& found, const QString& user,
                                  const QString& group) {
    return QStringLiteral("[Unit]\n") + unitLines + QLatin1Char('\n') +
           ServiceSection(found, user, group) +
           QStringLiteral("\n[Install]\nWantedBy=multi-user.target\n");
}

QString SystemdUnits::SocketUnit(const QString& description, const QString& listenStreams,
                                 const QString& service, int backlog) {
    return QStringLiteral("[Unit]\nDescription=") + description + QStringLiteral("\n\n[Socket]\n") +
           listenStreams + SocketTail(service, backlog) +
           QStringLiteral("\n[Install]\nWantedBy=sockets.target\n");
}

QString SystemdUnits::ManagerProblem(const Found& found) {
    if (found.managerReadsUnitFolder && found.systemctl.isEmpty())
        return QStringLiteral("systemctl not found: no service manager (systemd) on this machine "
                              "would start the unit; nothing written");
    return QString();
}

bool SystemdUnits::Uninstalled(const Found& found, const QStringList& removed,
                               const QString& nothing, QString& done, QString& error) {
    if (removed.isEmpty()) {
        done = nothing;
        return true;
    }
    done = QStringLiteral("Removed the ") + removed.join(QStringLiteral(", the "));
    if (!found.managerReadsUnitFolder || found.systemctl.isEmpty() ||
        ReloadManager(found.systemctl, error))
        return true;
    error = done + QStringLiteral(", but ") + error +
            QStringLiteral(": systemd may still know the unit until it reads its folder again");
    return false;
}

bool SystemdUnits::ServiceAccount(const QString& dataFolder, QString& user, QString& group,
                                  QString& error) {
    struct stat info {};
    if (::stat(QFile::encodeName(dataFolder).constData(), &info) != 0) {
        error =
            QStringLiteral("%1: %2").arg(dataFolder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (info.st_uid == 0) {
        error = QStringLiteral("%1 belongs to root, and the service never runs as root: give the "
                               "data folder to the service's own account first "
                               "(install/install-service-account.sh)")
                    .arg(dataFolder);
        return false;
    }
    const struct passwd* account = ::getpwuid(info.st_uid);
    const struct group* primary = account ? ::getgrgid(account->pw_gid) : nullptr;
    if (!account || !primary) {
        error = QStringLiteral("%1 belongs to account %2, which has no name or no group")
                    .arg(dataFolder)
                    .arg(info.st_uid);
        return false;
    }
    user = QString::fromLocal8Bit(account->pw_name);
    group = QString::fromLocal8Bit(primary->gr_name);
    return true;
}

QString SystemdUnits::EmbeddedRefusal(const QString& who) {
    return QStringLiteral(
               "the machine settings name no Firebird server (DatabaseLocal): %1 would attach "
               "its databases through the embedded engine under its own account, and that engine "
               "ends the process when its lock folder is replaced by one the account cannot use; "
               "set up the local server first (install/install-service-account.sh <data folder>); "
               "nothing written")
        .arg(who);
}

QString SystemdUnits::HidingFolder(const QString& path) {
    const QStringList names{QDir::cleanPath(path), QFileInfo(path).canonicalFilePath()};
    for (const QString& hidden : PrivateTmpFolders) {
        const QStringList hiddenNames{hidden, QFileInfo(hidden).canonicalFilePath()};
        for (const QString& name : names)
            for (const QString& folder : hiddenNames)
                if (!name.isEmpty() && !folder.isEmpty() &&
                    (name == folder || name.startsWith(folder + QLatin1Char('/'))))
                    return hidden;
    }
    return QString();
}

QString SystemdUnits::WantsLink(const QString& unitFolder, const QString& target,
                                const QString& unit) {
    return QDir(unitFolder).filePath(target + QStringLiteral(".wants/") + unit);
}

bool SystemdUnits::Write(const QList<File>& files, QString& error) {
    for (const File& written : files) {
        if (!QDir().mkpath(QFileInfo(written.path).path())) {
            error =
                QStringLiteral("%1: cannot create the folder").arg(QFileInfo(written.path).path());
            return false;
        }
        QString reason;
        if (!WholeFile::Save(written.path, written.text.toUtf8(), reason)) {
            error = QStringLiteral("%1: %2").arg(written.path, reason);
            return false;
        }
        if (written.link.isEmpty())
            continue;
        // Enabled at boot, as `systemctl enable` does it: a link in the target's wants folder.
        QDir().mkpath(QFileInfo(written.link).path());
        QFile::remove(written.link);
        if (!QFile::link(written.path, written.link)) {
            error = QStringLiteral("%1: cannot create the link").arg(written.link);
            return false;
        }
    }
    return true;
}

bool SystemdUnits::Remove(const QList<File>& files, QStringList& removed, QString& error) {
    // Each link before its unit.
    for (const File& file : files) {
        struct Entry {
            QString what;
            QString path;
        };
        const Entry entries[]{{QStringLiteral("boot link"), file.link}, {file.what, file.path}};
        for (const Entry& entry : entries) {
            if (entry.path.isEmpty())
                continue;
            const QFileInfo info(entry.path);
            if (!info.exists() && !info.isSymLink())
                continue;
            if (!QFile::remove(entry.path)) {
                error = QStringLiteral("%1: cannot remove the %2").arg(entry.path, entry.what);
                return false;
            }
            removed << QStringLiteral("%1 %2").arg(entry.what, entry.path);
        }
    }
    return true;
}

bool SystemdUnits::ReloadManager(const QString& systemctl, QString& error) {
    ProcessRunner::Request request;
    request.program = systemctl;
    request.arguments = {QStringLiteral("daemon-reload")};
    request.captureErrorOutput = true;
    request.timeoutMs = 60000;
    const ProcessRunner::Result result = ProcessRunner::Run(request);
    if (result.Succeeded())
        return true;
    QString said = QString::fromLocal8Bit(result.errorOutput).trimmed();
    said.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!result.started)
        said = QStringLiteral("it could not be started");
    else if (result.timedOut)
        said = QStringLiteral("no answer within a minute");
    else if (said.isEmpty())
        said = QStringLiteral("exit code %1").arg(result.exitCode);
    error = QStringLiteral("%1 daemon-reload failed: %2").arg(systemctl, said);
    return false;
}

} // namespace tess
