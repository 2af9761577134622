/*
 * Builds the texts of a systemd service unit and its socket unit, writes both with their boot
 * links and a machine registry key, and takes all of it away again. An Installation, filled by
 * ForThisProgram, carries the paths, addresses and ports through each step. Install runs its
 * checks before it writes: the account, the kind of database, the visibility of the folders, then
 * the manager. After that come the unit files, the key and the reload, in that order. Uninstall
 * and a refused reload share RemoveInstallation, and writing and removal take their file list from
 * InstalledFiles, so both work on the same paths.
 */
#include "centralisation/ServiceInstaller.h"

#include "centralisation/ServiceParameters.h"

#include "common/DatabaseMachineSettings.h"
#include "common/RegistryHelpers.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/DataFolder.h"
#include "common/platform/Registry.h"
#include "common/units/SystemdUnits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tess {

namespace {

// The units and their boot links, the socket unit first (the service requires it).
QList<SystemdUnits::File> InstalledFiles(const ServiceInstaller::Installation& installation,
                                         const QString& user, const QString& group) {
    const QDir folder(installation.unitFolder);
    // The order is also relied on by Install, whose closing message takes entry 0 as the socket
    // unit and entry 1 as the service unit.
    return {{QStringLiteral("socket unit"), folder.filePath(ServiceInstaller::SocketUnitName),
             ServiceInstaller::SocketUnitText(installation),
             ServiceInstaller::SocketWantsLink(folder.path())},
            {QStringLiteral("unit"), folder.filePath(ServiceInstaller::UnitName),
             ServiceInstaller::UnitText(installation, user, group),
             ServiceInstaller::WantsLink(folder.path())}};
}

// Removes the links, the units and the key; `removed` lists what was there.
bool RemoveInstallation(const ServiceInstaller::Installation& installation, QStringList& removed,
                        QString& error) {
    // The account goes into the service unit's text only. Paths and links come from the unit
    // folder, so with empty names here they still match those of the install.
    if (!SystemdUnits::Remove(InstalledFiles(installation, QString(), QString()), removed, error))
        return false;
    // The key goes last: when the units cannot be removed it stays, and the workstation still sees
    // the service as installed. A key that is already absent counts as success and is not listed.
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
    return SystemdUnits::UnitFolderSetting();
}

ServiceInstaller::Installation ServiceInstaller::ForThisProgram() {
    Installation installation;
    // The cast assigns the base part alone, so the address and port members of Installation keep
    // their initial values until they are set below.
    static_cast<SystemdUnits::Found&>(installation) = SystemdUnits::ForThisProgram();
    // The addresses the service listens on.
    const ServiceParameters service;
    // The controllers' port is not set here, because ServiceParameters holds no fixed one:
    // eventPort stays at DefaultEventPort, 10025, unless the caller replaces it with the site's.
    installation.eventAddress = service.controllerAddress;
    installation.commandAddress = service.commandAddress;
    installation.commandPort = service.commandPort;
    return installation;
}

bool ServiceInstaller::ServiceAccount(const QString& dataFolder, QString& user, QString& group,
                                      QString& error) {
    return SystemdUnits::ServiceAccount(dataFolder, user, group, error);
}

// Returns the first problem found, as one sentence ending in or containing a remedy. Missing items
// are tested before hidden ones, so a lock folder that does not exist is reported as missing even
// if its path also lies under /tmp.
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
    // Each entry carries the remedy that fits it: the program and the Firebird root are cured by
    // building or installing elsewhere, the data and lock folders by changing their settings.
    const Needed needed[]{
        {QStringLiteral("the service program"), installation.programPath, programs},
        {QStringLiteral("the Firebird configuration root"), installation.firebirdRoot, programs},
        {QStringLiteral("the data folder"), installation.dataFolder, folders},
        {QStringLiteral("the lock folder"), installation.lockFolder, folders}};
    // The empty test has to come first: a QDir made from an empty string stands for the working
    // directory, so a firebird.conf lying there by chance would otherwise pass as the
    // configuration root.
    if (installation.firebirdRoot.isEmpty() ||
        !QFileInfo::exists(
            QDir(installation.firebirdRoot).filePath(QStringLiteral("firebird.conf"))))
        return QStringLiteral("no Firebird configuration root (firebird.conf) beside the program "
                              "nor in TESSALINE_FIREBIRD_ROOT: %1")
            .arg(programs);
    // An empty lock folder skips this test. A path that exists but is a plain file fails it, since
    // isDir() is false for both cases.
    if (!installation.lockFolder.isEmpty() && !QFileInfo(installation.lockFolder).isDir())
        return QStringLiteral("the lock folder %1 is missing: make it with "
                              "install/install-service-account.sh <data folder> first")
            .arg(installation.lockFolder);
    // An empty answer from HidingFolder means that the path stays visible. The array order decides
    // which item is named when several are hidden: the program before the folders.
    for (const Needed& item : needed) {
        const QString hidden = SystemdUnits::HidingFolder(item.path);
        if (!hidden.isEmpty())
            return QStringLiteral("%1 %2 lies in %3, which the unit's private temporary folders "
                                  "(PrivateTmp=yes) hide from the service: %4")
                .arg(item.what, item.path, hidden, item.hint);
    }
    return QString();
}

// Composes the lines on description and start order; ServiceUnit receives them with the
// installation and the account and returns the whole text.
QString ServiceInstaller::UnitText(const Installation& installation, const QString& user,
                                   const QString& group) {
    QString lines = QStringLiteral("Description=Service Tessaline\n");
    // After the suite's own Firebird instance (its socket, pulled in) or the packaged server of a
    // machine that serves several workstations (ordered after, never started for the service:
    // the machine's own server is left as it is), so that a boot starts the service once its
    // databases can be opened; a unit that is absent is ignored by both lines.
    lines += QStringLiteral("After=network.target ") + FirebirdServerUnit + QLatin1Char(' ') +
             FirebirdInstanceUnit + QLatin1Char('\n');
    // Wants, unlike Requires, lets the service start even when the instance's socket unit fails
    // to.
    lines += QStringLiteral("Wants=") + FirebirdInstanceUnit + QLatin1Char('\n');
    // Its ports are the socket unit's, held from boot on and handed to it at each start.
    lines += QStringLiteral("Requires=") + SocketUnitName + QLatin1Char('\n');
    // Requires alone sets no order in systemd; After makes the sockets exist before the service
    // starts.
    lines += QStringLiteral("After=") + SocketUnitName + QLatin1Char('\n');
    // A crash or a failed exit starts it again: while it is down, the controllers keep their
    // events.
    return SystemdUnits::ServiceUnit(lines, installation, user, group);
}

// With the default values this asks for port 10025 on every IPv4 address and port 10023 on
// loopback. The controllers' streams come first, and systemd passes sockets on in the order in
// which they are listed.
QString ServiceInstaller::SocketUnitText(const Installation& installation) {
    // The controllers' port (MONIT_PORT of the site), then the local command port, with room
    // for a flood's backlog, as the service itself asks for its controllers' port.
    return SystemdUnits::SocketUnit(
        QStringLiteral("Service Tessaline ports"),
        SystemdUnits::ListenStreams(installation.eventAddress, installation.eventPort) +
            SystemdUnits::ListenStreams(installation.commandAddress, installation.commandPort),
        UnitName, 4096);
}

QString ServiceInstaller::WantsLink(const QString& unitFolder) {
    return SystemdUnits::WantsLink(unitFolder, QStringLiteral("multi-user.target"), UnitName);
}

// During boot systemd reaches sockets.target before multi-user.target, so the ports are held
// before the service itself is due to start.
QString ServiceInstaller::SocketWantsLink(const QString& unitFolder) {
    return SystemdUnits::WantsLink(unitFolder, QStringLiteral("sockets.target"), SocketUnitName);
}

QString ServiceInstaller::EmbeddedRefusalText() {
    return SystemdUnits::EmbeddedRefusal(QStringLiteral("the service"));
}

bool ServiceInstaller::Install(const Installation& installation, QString& done, QString& error) {
    QString user;
    QString group;
    // The account is settled first because the service unit's text needs both names.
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
    // The answer goes straight into error: empty lets the install go on, anything else is the
    // reason returned. This is the last check before files are written.
    error = SystemdUnits::ManagerProblem(installation);
    if (!error.isEmpty())
        return false;
    const QList<SystemdUnits::File> files = InstalledFiles(installation, user, group);
    if (!SystemdUnits::Write(files, error))
        return false;

    // The key follows the unit files because its existence alone stops the workstation from
    // hosting its own server; it must not appear when the units could not be written.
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
    if (installation.managerReadsUnitFolder &&
        !SystemdUnits::ReloadManager(installation.systemctl, error)) {
        // The removal reports into a string of its own, so the reload's reason stays in error and
        // the outcome of the removal is appended to it. The list of removed items is not used
        // here.
        QStringList removed;
        QString notRemoved;
        error += RemoveInstallation(installation, removed, notRemoved)
                     ? QStringLiteral("; the unit, its boot link and the service key were "
                                      "removed again: the service is not installed")
                     : QStringLiteral("; %1").arg(notRemoved);
        return false;
    }
    // The first arg() call fills %1 to %8; the second fills the lowest markers left, %9 and %10.
    done =
        QStringLiteral("Wrote the unit %1 (runs %2 as %3, group %4), its boot link %5, the "
                       "socket unit %6 (ports %7 and %8, held by systemd), its boot "
                       "link %9 and the service key in %10")
            .arg(
                files[1].path, installation.programPath, user, group, files[1].link, files[0].path,
                SystemdUnits::ListenAddresses(installation.eventAddress, installation.eventPort)
                    .join(QLatin1Char(' ')),
                SystemdUnits::ListenAddresses(installation.commandAddress, installation.commandPort)
                    .join(QLatin1Char(' ')))
            .arg(files[0].link, Registry::RootFile(Registry::Root::Machine));
    done += installation.managerReadsUnitFolder
                ? QStringLiteral("; systemd has read them: systemctl start "
                                 "Service_Tessaline.socket Service_Tessaline")
                : QStringLiteral("; %1 is not systemd's unit folder, systemd was not told")
                      .arg(installation.unitFolder);
    return true;
}

// None of Install's checks run here, so an installation can still be removed when its data folder,
// lock folder or account no longer fits. If the removal fails, the function returns before
// Uninstalled is called.
bool ServiceInstaller::Uninstall(const Installation& installation, QString& done, QString& error) {
    QStringList removed;
    if (!RemoveInstallation(installation, removed, error))
        return false;
    return SystemdUnits::Uninstalled(
        installation, removed,
        QStringLiteral("Nothing to remove: no unit in %1, no service key")
            .arg(installation.unitFolder),
        done, error);
}

} // namespace tess
