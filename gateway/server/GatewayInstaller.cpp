/*
 * Puts the gateway's two systemd units in place and takes them away again. ForThisProgram gathers
 * the paths and the port, and Install and Uninstall work from that one Installation. Both get
 * their list of units from Files, so removal aims at the same paths and links that installation
 * wrote. Install makes its checks before the first write, and from then on a failed reload has to
 * undo what was written.
 */
#include "gateway/server/GatewayInstaller.h"

#include "gateway/server/GatewaySettings.h"

#include "common/platform/IniFile.h"

#include <QDir>
#include <QHostAddress>

namespace tess {

namespace {

// The units with their boot links, the socket unit first (the gateway requires it).
QList<SystemdUnits::File> Files(const GatewayInstaller::Installation& installation,
                                const QString& user, const QString& group) {
    // Paths and links depend on the unit folder alone; user and group go only into the service
    // unit's text. Install picks the entries by index, socket unit 0 and service unit 1, so a
    // change of order here must be followed there.
    const QDir folder(installation.unitFolder);
    return {{QStringLiteral("socket unit"), folder.filePath(GatewayInstaller::SocketUnitName),
             GatewayInstaller::SocketUnitText(installation),
             GatewayInstaller::SocketWantsLink(folder.path())},
            {QStringLiteral("unit"), folder.filePath(GatewayInstaller::UnitName),
             GatewayInstaller::UnitText(installation, user, group),
             GatewayInstaller::WantsLink(folder.path())}};
}

} // namespace

GatewayInstaller::Installation GatewayInstaller::ForThisProgram() {
    Installation installation;
    // Assigns only the base part; the two port fields are filled below.
    static_cast<SystemdUnits::Found&>(installation) = SystemdUnits::ForThisProgram();
    IniFile ini(QDir(installation.dataFolder).filePath(QStringLiteral("Tessaline.ini")));
    if (!ini.Load()) {
        // An unreadable file is recorded, not raised: Install stops on this reason, while
        // Uninstall does not look at it and so still works without the settings.
        installation.supervPortRefusal = QStringLiteral("%1 cannot be read").arg(ini.Path());
        return installation;
    }
    const GatewaySettings settings = GatewaySettings::Read(ini);
    installation.supervPort = settings.supervPort;
    installation.supervPortRefusal = settings.SupervPortRefusal();
    return installation;
}

// Requires= alone sets no order in systemd, so After= names the socket unit as well; otherwise
// both could be started at the same time.
QString GatewayInstaller::UnitText(const Installation& installation, const QString& user,
                                   const QString& group) {
    // Its port is the socket unit's, held from boot on and handed to it at each start. The
    // service's link and the databases are tried again by the gateway itself.
    const QString lines = QStringLiteral("Description=Quorvane Tessaline\nAfter=network.target\n") +
                          QStringLiteral("Requires=") + SocketUnitName +
                          QStringLiteral("\nAfter=") + SocketUnitName + QLatin1Char('\n');
    return SystemdUnits::ServiceUnit(lines, installation, user, group);
}

// The cast keeps only the low 16 bits (65537 would become 1), so a port has to pass the
// supervPortRefusal check in Install before this text is written.
QString GatewayInstaller::SocketUnitText(const Installation& installation) {
    return SystemdUnits::SocketUnit(
        QStringLiteral("Quorvane Tessaline supervision port"),
        SystemdUnits::ListenStreams(QHostAddress(QHostAddress::Any),
                                    static_cast<quint16>(installation.supervPort)),
        UnitName, 0);
}

QString GatewayInstaller::WantsLink(const QString& unitFolder) {
    return SystemdUnits::WantsLink(unitFolder, QStringLiteral("multi-user.target"), UnitName);
}

// systemd reaches sockets.target earlier in the boot than multi-user.target, so the port is bound
// before the gateway's own turn comes.
QString GatewayInstaller::SocketWantsLink(const QString& unitFolder) {
    return SystemdUnits::WantsLink(unitFolder, QStringLiteral("sockets.target"), SocketUnitName);
}

bool GatewayInstaller::Install(const Installation& installation, QString& done, QString& error) {
    const SystemdUnits::Found& found = installation;
    // Without its port the gateway stops at once: a unit for it would only fail.
    if (!installation.supervPortRefusal.isEmpty()) {
        error = QStringLiteral("no supervision port ([Frontal] SupervPort of Tessaline.ini: %1); "
                               "nothing written")
                    .arg(installation.supervPortRefusal);
        return false;
    }
    QString user;
    QString group;
    if (!SystemdUnits::ServiceAccount(found.dataFolder, user, group, error))
        return false;
    // Under the unit it never runs as root: the embedded engine would end it (the service's
    // install step refuses the same).
    if (found.embeddedDatabases) {
        error = SystemdUnits::EmbeddedRefusal(QStringLiteral("the gateway"));
        return false;
    }
    // Both paths matter: the unit starts the program from one and the gateway reads its settings
    // from the other. The first hidden one is reported.
    for (const QString& path : {found.programPath, found.dataFolder}) {
        const QString hidden = SystemdUnits::HidingFolder(path);
        if (!hidden.isEmpty()) {
            error = QStringLiteral("%1 lies in %2, which the unit's private temporary folders "
                                   "(PrivateTmp=yes) hide from the gateway; nothing written")
                        .arg(path, hidden);
            return false;
        }
    }
    // The text itself is the result: empty means no problem. This also overwrites whatever error
    // held before.
    error = SystemdUnits::ManagerProblem(found);
    if (!error.isEmpty())
        return false;
    const QList<SystemdUnits::File> files = Files(installation, user, group);
    if (!SystemdUnits::Write(files, error))
        return false;
    // A manager that cannot read the units would leave a gateway that never starts.
    if (found.managerReadsUnitFolder && !SystemdUnits::ReloadManager(found.systemctl, error)) {
        QStringList removed;
        QString notRemoved;
        // Remove reports into notRemoved, not into error, so the reason for the failed reload
        // stays at the front of the message and the outcome of the removal follows it.
        error += SystemdUnits::Remove(files, removed, notRemoved)
                     ? QStringLiteral("; the units and their boot links were removed again: the "
                                      "gateway is not installed")
                     : QStringLiteral("; %1").arg(notRemoved);
        return false;
    }
    // The values go in through a single arg call, which replaces the markers in one pass, so a
    // path that itself contains something like %1 is left as it is.
    done = QStringLiteral("Wrote the unit %1 (runs %2 as %3, group %4), its boot link %5, the "
                          "socket unit %6 (supervision port %7, held by systemd) and its boot "
                          "link %8")
               .arg(files[1].path, found.programPath, user, group, files[1].link, files[0].path,
                    SystemdUnits::ListenAddresses(QHostAddress(QHostAddress::Any),
                                                  static_cast<quint16>(installation.supervPort))
                        .join(QLatin1Char(' ')),
                    files[0].link);
    done += found.managerReadsUnitFolder
                ? QStringLiteral("; systemd has read them: systemctl start "
                                 "Quorvane_Tessaline.socket Quorvane_Tessaline")
                : QStringLiteral("; %1 is not systemd's unit folder, systemd was not told")
                      .arg(found.unitFolder);
    return true;
}

bool GatewayInstaller::Uninstall(const Installation& installation, QString& done, QString& error) {
    const SystemdUnits::Found& found = installation;
    QStringList removed;
    // Empty user and group are enough here, since they do not affect the paths or links.
    if (!SystemdUnits::Remove(Files(installation, QString(), QString()), removed, error))
        return false;
    return SystemdUnits::Uninstalled(
        found, removed, QStringLiteral("Nothing to remove: no unit in %1").arg(found.unitFolder),
        done, error);
}

} // namespace tess
