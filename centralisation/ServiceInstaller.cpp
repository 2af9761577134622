#include "centralisation/ServiceInstaller.h"

#include "centralisation/ServiceParameters.h"

#include "common/DatabaseMachineSettings.h"
#include "common/RegistryHelpers.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/DataFolder.h"
#include "common/platform/ProcessRunner.h"
#include "common/platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace tess {

namespace {

// A value of a unit line, quoted as systemd reads it.
QString Quoted(const QString& value) {
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The folder the unit's private /tmp hides that holds `path`, as named or after its links;
// empty when none does.
QString HidingFolder(const QString& path) {
    const QStringList names{QDir::cleanPath(path), QFileInfo(path).canonicalFilePath()};
    for (const QString& hidden : ServiceInstaller::PrivateTmpFolders) {
        const QStringList hiddenNames{hidden, QFileInfo(hidden).canonicalFilePath()};
        for (const QString& name : names)
            for (const QString& folder : hiddenNames)
                if (!name.isEmpty() && !folder.isEmpty() &&
                    (name == folder || name.startsWith(folder + QLatin1Char('/'))))
                    return hidden;
    }
    return QString();
}

// Has the manager read the unit folder again; false with what it said.
bool ReloadManager(const QString& systemctl, QString& error) {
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

// A listening address as a unit names it.
QString ListenStream(const QHostAddress& address, quint16 port) {
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    return QStringLiteral("ListenStream=%1:%2\n").arg(host).arg(port);
}

// The units and their boot links, each link before its unit.
struct UnitFile {
    QString what;
    QString path;
};
QList<UnitFile> InstalledFiles(const QString& unitFolder) {
    const QDir folder(unitFolder);
    return {{QStringLiteral("boot link"), ServiceInstaller::WantsLink(unitFolder)},
            {QStringLiteral("unit"), folder.filePath(ServiceInstaller::UnitName)},
            {QStringLiteral("boot link"), ServiceInstaller::SocketWantsLink(unitFolder)},
            {QStringLiteral("socket unit"), folder.filePath(ServiceInstaller::SocketUnitName)}};
}

// Removes the links, the units and the key; `removed` lists what was there.
bool RemoveInstallation(const QString& unitFolder, QStringList& removed, QString& error) {
    for (const UnitFile& file : InstalledFiles(unitFolder)) {
        const QFileInfo info(file.path);
        if (!info.exists() && !info.isSymLink())
            continue;
        if (!QFile::remove(file.path)) {
            error = QStringLiteral("%1: cannot remove the %2").arg(file.path, file.what);
            return false;
        }
        removed << QStringLiteral("%1 %2").arg(file.what, file.path);
    }
    if (Registry::KeyExists(Registry::Root::Machine, ServiceRegistryKey)) {
        if (!Registry::DeleteKey(Registry::Root::Machine, ServiceRegistryKey)) {
            error = QStringLiteral("%1: cannot remove the key")
                        .arg(Registry::RootFile(Registry::Root::Machine));
            return false;
        }
        removed
            << QStringLiteral("service key in %1").arg(Registry::RootFile(Registry::Root::Machine));
    }
    return true;
}

} // namespace

QString ServiceInstaller::UnitFolderSetting() {
    const QString folder =
        Registry::ReadString(Registry::Root::Machine, SettingsKey, QStringLiteral("UnitFolder"));
    return folder.isEmpty() ? DefaultUnitFolder : folder;
}

ServiceInstaller::Installation ServiceInstaller::ForThisProgram() {
    Installation installation;
    installation.unitFolder = UnitFolderSetting();
    installation.programPath = QCoreApplication::applicationFilePath();
    installation.dataFolder = DataFolder();
    for (const char* name :
         {"PUBLIC", "ALLUSERSPROFILE", "TESSALINE_REGISTRY_DIR", "TESSALINE_FIREBIRD_ROOT"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            installation.environment << QLatin1String(name) + QLatin1Char('=') + value;
    }
    // The lock folder the other programs use, named in the unit for whoever reads it; none when
    // the machine's databases are on a server (the installed suite's local one).
    DatabaseMachineSettings::Stored stored;
    DatabaseMachineSettings::Read(stored);
    installation.embeddedDatabases = stored.serverPrefix.trimmed().isEmpty();
    if (installation.embeddedDatabases || !qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        installation.lockFolder = FirebirdEnvironment::LockFolder();
        installation.environment << QStringLiteral("FIREBIRD_LOCK=") + installation.lockFolder;
    }
    installation.firebirdRoot = FirebirdEnvironment::Root();
    // Only the machine's own unit folder is read by its manager; another (a test's) is not.
    installation.managerReadsUnitFolder =
        QDir::cleanPath(installation.unitFolder) == DefaultUnitFolder;
    installation.systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    // The addresses the service listens on.
    const ServiceParameters service;
    installation.eventAddress = service.controllerAddress;
    installation.commandAddress = service.commandAddress;
    installation.commandPort = service.commandPort;
    return installation;
}

bool ServiceInstaller::ServiceAccount(const QString& dataFolder, QString& user, QString& group,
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

QString ServiceInstaller::VisibilityProblem(const Installation& installation) {
    const QString programs = QStringLiteral(
        "build or install the programs in a folder outside /tmp and /var/tmp that the service's "
        "account can read (a checkout under /opt or /srv, built with scripts/build.sh), then run "
        "--install from there");
    const QString folders = QStringLiteral("choose a data folder (PUBLIC) and a lock folder "
                                           "(FIREBIRD_LOCK) outside /tmp and /var/tmp");
    struct Needed {
        QString what;
        QString path;
        QString hint;
    };
    const Needed needed[]{
        {QStringLiteral("the service program"), installation.programPath, programs},
        {QStringLiteral("the Firebird configuration root"), installation.firebirdRoot, programs},
        {QStringLiteral("the data folder"), installation.dataFolder, folders},
        {QStringLiteral("the lock folder"), installation.lockFolder, folders}};
    if (installation.firebirdRoot.isEmpty() ||
        !QFileInfo::exists(
            QDir(installation.firebirdRoot).filePath(QStringLiteral("firebird.conf"))))
        return QStringLiteral("no Firebird configuration root (firebird.conf) beside the program "
                              "nor in TESSALINE_FIREBIRD_ROOT: %1")
            .arg(programs);
    if (!installation.lockFolder.isEmpty() && !QFileInfo(installation.lockFolder).isDir())
        return QStringLiteral("the lock folder %1 is missing: make it with "
                              "install/install-service-account.sh <data folder> first")
            .arg(installation.lockFolder);
    for (const Needed& item : needed) {
        const QString hidden = HidingFolder(item.path);
        if (!hidden.isEmpty())
            return QStringLiteral("%1 %2 lies in %3, which the unit's private temporary folders "
                                  "(PrivateTmp=yes) hide from the service: %4")
                .arg(item.what, item.path, hidden, item.hint);
    }
    return QString();
}

QString ServiceInstaller::UnitText(const Installation& installation, const QString& user,
                                   const QString& group) {
    QString text;
    text += QStringLiteral("[Unit]\n");
    text += QStringLiteral("Description=Service Tessaline\n");
    // After the suite's own Firebird instance (its socket, pulled in) or the packaged server of a
    // machine that serves several workstations (ordered after, never started for the service:
    // the machine's own server is left as it is), so that a boot starts the service once its
    // databases can be opened; a unit that is absent is ignored by both lines.
    text += QStringLiteral("After=network.target ") + FirebirdServerUnit + QLatin1Char(' ') +
            FirebirdInstanceUnit + QLatin1Char('\n');
    text += QStringLiteral("Wants=") + FirebirdInstanceUnit + QLatin1Char('\n');
    // Its ports are the socket unit's, held from boot on and handed to it at each start.
    text += QStringLiteral("Requires=") + SocketUnitName + QLatin1Char('\n');
    text += QStringLiteral("After=") + SocketUnitName + QStringLiteral("\n\n");
    text += QStringLiteral("[Service]\n");
    // The program stays in the foreground; SIGTERM is the manager's stop.
    text += QStringLiteral("Type=simple\n");
    text += QStringLiteral("ExecStart=") + Quoted(installation.programPath) + QLatin1Char('\n');
    // A crash or a failed exit starts it again: while it is down, the controllers keep their
    // events. Five seconds apart, the starts never reach the manager's default limit (five in
    // ten seconds), so it keeps trying. A stop asked for (SIGTERM) is no failure.
    text += QStringLiteral("Restart=on-failure\n");
    text += QStringLiteral("RestartSec=5\n");
    // Its own account, never root; whatever it runs gains no privilege either.
    text += QStringLiteral("User=") + user + QLatin1Char('\n');
    text += QStringLiteral("Group=") + group + QLatin1Char('\n');
    text += QStringLiteral("NoNewPrivileges=yes\n");
    // The whole system read-only but the folders it writes: the databases, its log and
    // Tessaline.ini in the data folder, and the engine's lock folder.
    text += QStringLiteral("ProtectSystem=strict\n");
    // The data folder must be there for the service to run at all; a lock folder elsewhere may
    // be missing ("-"): the unit still starts and the service says why it cannot use it,
    // where a missing path would stop the unit before it (226/NAMESPACE).
    const QString data = QDir::cleanPath(installation.dataFolder);
    text += QStringLiteral("ReadWritePaths=") + Quoted(data) + QLatin1Char('\n');
    const QString lock = QDir::cleanPath(installation.lockFolder);
    if (!installation.lockFolder.isEmpty() && lock != data &&
        !lock.startsWith(data + QLatin1Char('/')))
        text += QStringLiteral("ReadWritePaths=-") + Quoted(lock) + QLatin1Char('\n');
    // A temporary folder of its own: nothing it keeps there (its runtime folder, the engine's
    // sort files) is shared with another program.
    text += QStringLiteral("PrivateTmp=yes\n");
    // Its runtime folder (and the gateway's, the same account): /run/tessaline, the account's
    // alone, kept across the service's restarts for the gateway; never in the data folder the
    // group shares.
    text += QStringLiteral("RuntimeDirectory=tessaline\n");
    text += QStringLiteral("RuntimeDirectoryMode=0700\n");
    text += QStringLiteral("RuntimeDirectoryPreserve=yes\n");
    for (const QString& variable : installation.environment)
        text += QStringLiteral("Environment=") + Quoted(variable) + QLatin1Char('\n');
    text += QStringLiteral("\n[Install]\n");
    text += QStringLiteral("WantedBy=multi-user.target\n");
    return text;
}

QString ServiceInstaller::SocketUnitText(const Installation& installation) {
    QString text;
    text += QStringLiteral("[Unit]\n");
    text += QStringLiteral("Description=Service Tessaline ports\n\n");
    text += QStringLiteral("[Socket]\n");
    // The controllers' port (MONIT_PORT of the site), then the local command port.
    text += ListenStream(installation.eventAddress, installation.eventPort);
    text += ListenStream(installation.commandAddress, installation.commandPort);
    // One service takes both sockets and accepts on them itself.
    text += QStringLiteral("Accept=no\n");
    text += QStringLiteral("Service=") + UnitName + QLatin1Char('\n');
    // Room for a flood's backlog, as the service itself asks for its controllers' port.
    text += QStringLiteral("Backlog=4096\n");
    text += QStringLiteral("\n[Install]\n");
    text += QStringLiteral("WantedBy=sockets.target\n");
    return text;
}

QString ServiceInstaller::WantsLink(const QString& unitFolder) {
    return QDir(unitFolder).filePath(QStringLiteral("multi-user.target.wants/") + UnitName);
}

QString ServiceInstaller::SocketWantsLink(const QString& unitFolder) {
    return QDir(unitFolder).filePath(QStringLiteral("sockets.target.wants/") + SocketUnitName);
}

QString ServiceInstaller::EmbeddedRefusalText() {
    return QStringLiteral(
        "the machine settings name no Firebird server (DatabaseLocal): the service would attach "
        "its databases through the embedded engine under its own account, and that engine ends "
        "the process when its lock folder is replaced by one the account cannot use; set up the "
        "local server first (install/install-service-account.sh <data folder>); nothing written");
}

bool ServiceInstaller::Install(const Installation& installation, QString& done, QString& error) {
    QString user;
    QString group;
    if (!ServiceAccount(installation.dataFolder, user, group, error))
        return false;
    if (installation.embeddedDatabases) {
        error = EmbeddedRefusalText();
        return false;
    }
    const QString problem = VisibilityProblem(installation);
    if (!problem.isEmpty()) {
        error = problem + QStringLiteral("; nothing written");
        return false;
    }
    if (installation.managerReadsUnitFolder && installation.systemctl.isEmpty()) {
        error = QStringLiteral("systemctl not found: no service manager (systemd) on this machine "
                               "would start the unit; nothing written");
        return false;
    }
    const QDir folder(installation.unitFolder);
    if (!QDir().mkpath(folder.path())) {
        error = QStringLiteral("%1: cannot create the folder").arg(folder.path());
        return false;
    }
    const QString unitPath = folder.filePath(UnitName);
    const QString socketPath = folder.filePath(SocketUnitName);
    const QString link = WantsLink(folder.path());
    const QString socketLink = SocketWantsLink(folder.path());
    const struct {
        QString path;
        QString text;
        QString link;
    } units[] = {{socketPath, SocketUnitText(installation), socketLink},
                 {unitPath, UnitText(installation, user, group), link}};
    for (const auto& written : units) {
        QSaveFile unit(written.path);
        if (!unit.open(QIODevice::WriteOnly) || unit.write(written.text.toUtf8()) < 0 ||
            !unit.commit()) {
            error = QStringLiteral("%1: %2").arg(written.path, unit.errorString());
            return false;
        }
        // Enabled at boot, as `systemctl enable` does it: a link in the target's wants folder.
        QDir().mkpath(QFileInfo(written.link).path());
        QFile::remove(written.link);
        if (!QFile::link(written.path, written.link)) {
            error = QStringLiteral("%1: cannot create the link").arg(written.link);
            return false;
        }
    }

    if (!Registry::WriteValue(Registry::Root::Machine, ServiceRegistryKey,
                              QStringLiteral("DisplayName"), QStringLiteral("Service Tessaline")) ||
        !Registry::WriteValue(Registry::Root::Machine, ServiceRegistryKey,
                              QStringLiteral("ImagePath"), installation.programPath)) {
        error = QStringLiteral("%1: cannot write the key")
                    .arg(Registry::RootFile(Registry::Root::Machine));
        return false;
    }

    // A manager that cannot read the unit would leave the workstation believing in a service
    // that never starts: what was written goes again.
    if (installation.managerReadsUnitFolder && !ReloadManager(installation.systemctl, error)) {
        QStringList removed;
        QString notRemoved;
        error += RemoveInstallation(installation.unitFolder, removed, notRemoved)
                     ? QStringLiteral("; the unit, its boot link and the service key were "
                                      "removed again: the service is not installed")
                     : QStringLiteral("; %1").arg(notRemoved);
        return false;
    }
    done = QStringLiteral("Wrote the unit %1 (runs %2 as %3, group %4), its boot link %5, the "
                          "socket unit %6 (ports %7:%8 and %9:%10, held by systemd), its boot "
                          "link %11 and the service key in %12")
               .arg(unitPath, installation.programPath, user, group, link, socketPath,
                    installation.eventAddress.toString())
               .arg(installation.eventPort)
               .arg(installation.commandAddress.toString())
               .arg(installation.commandPort)
               .arg(socketLink, Registry::RootFile(Registry::Root::Machine));
    done += installation.managerReadsUnitFolder
                ? QStringLiteral("; systemd has read them: systemctl start "
                                 "Service_Tessaline.socket Service_Tessaline")
                : QStringLiteral("; %1 is not systemd's unit folder, systemd was not told")
                      .arg(folder.path());
    return true;
}

bool ServiceInstaller::Uninstall(const Installation& installation, QString& done, QString& error) {
    QStringList removed;
    if (!RemoveInstallation(installation.unitFolder, removed, error))
        return false;
    done = removed.isEmpty()
               ? QStringLiteral("Nothing to remove: no unit in %1, no service key")
                     .arg(installation.unitFolder)
               : QStringLiteral("Removed the ") + removed.join(QStringLiteral(", the "));
    // Without systemctl no manager holds the unit.
    if (installation.managerReadsUnitFolder && !installation.systemctl.isEmpty() &&
        !ReloadManager(installation.systemctl, error)) {
        error = done + QStringLiteral(", but ") + error +
                QStringLiteral(": systemd may still know the unit until it reads its folder again");
        return false;
    }
    return true;
}

} // namespace tess
