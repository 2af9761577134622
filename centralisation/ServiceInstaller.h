#pragma once

#include "common/units/SystemdUnits.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace tess {

// The install step of the service program (`--install`, `--uninstall`): the systemd unit
// `Service_Tessaline.service` and its socket unit `Service_Tessaline.socket`, both enabled at
// boot, and the machine key `ServiceRegistryKey` whose existence tells the workstation that the
// service is installed (it then hosts no server of its own). The socket unit has systemd hold
// the service's two ports (the controllers' and the local command port) from boot on, across
// the service's restarts and crashes, and hand them to it: no other account can take them. What
// the gateway's install step writes alike is `SystemdUnits`' (common/units); the unit folder is
// named by `SystemdUnits::SettingsKey`.
class ServiceInstaller {
public:
    static inline const QString UnitName = QStringLiteral("Service_Tessaline.service");
    static inline const QString SocketUnitName = QStringLiteral("Service_Tessaline.socket");
    // The controllers' port when the site's is not given: that of a new site (`MONIT_PORT`).
    static constexpr quint16 DefaultEventPort = 10025;
    // The unit of the packaged Firebird server.
    static inline const QString FirebirdServerUnit = QStringLiteral("firebird3.0.service");
    // The socket unit of the suite's own Firebird instance (install/install-firebird-instance.sh).
    static inline const QString FirebirdInstanceUnit = QStringLiteral("tessaline-firebird.socket");

    // What the program found for its units (`SystemdUnits::Found`: the service runs as the owner
    // of the data folder and writes nothing outside it and the lock folder; machine settings that
    // name no server are refused, see `Install`), and the ports its socket unit holds.
    struct Installation : SystemdUnits::Found {
        // The ports the socket unit holds: the controllers' (`MONIT_PORT` of the site) and the
        // local command port, on the service's addresses.
        QHostAddress eventAddress = QHostAddress(QHostAddress::AnyIPv4);
        quint16 eventPort = DefaultEventPort;
        QHostAddress commandAddress = QHostAddress(QHostAddress::LocalHost);
        quint16 commandPort = 10023;
    };

    static QString UnitFolderSetting();
    // The installation of the running program, from the settings and the environment.
    static Installation ForThisProgram();

    // The account the service runs as: the data folder's owner, with that account's primary
    // group. False with the reason when the folder cannot be read, its owner is unknown or is
    // root: the service never runs as root.
    static bool ServiceAccount(const QString& dataFolder, QString& user, QString& group,
                               QString& error);

    // Why the service, started by the unit, could not see a file or folder it needs (its
    // program, the Firebird configuration root, the data and lock folders):
    // one is missing or lies in a folder the unit's private /tmp hides. Empty when it sees all.
    static QString VisibilityProblem(const Installation& installation);

    // The unit's text: run as `user` and `group`, without new privileges, the system read-only
    // but for the data and lock folders, with a temporary folder of its own and its runtime
    // folder /run/tessaline; started with its socket unit, whose sockets it is handed.
    static QString UnitText(const Installation& installation, const QString& user,
                            const QString& group);
    // The socket unit's text: the two ports, held by systemd from boot on.
    static QString SocketUnitText(const Installation& installation);

    // The refusal of machine settings that name no server. The service runs under its own
    // account, and the embedded engine of an account other than root ends the process (an
    // exception thrown out of its own lock manager, which no handler can catch) when the lock
    // folder at its path becomes one that account cannot use: installed, the service reaches
    // its databases through the Firebird server only.
    static QString EmbeddedRefusalText();
    // Writes the unit, its boot link and the key, then has the manager read them; `done` tells
    // what was written where. False with the reason: an account or a folder the unit cannot
    // serve, machine settings that name no server (`embeddedDatabases`) and a manager that
    // cannot be reached write nothing; a manager that refuses the reload has what was written
    // removed again.
    static bool Install(const Installation& installation, QString& done, QString& error);
    // Removes them and has the manager read the folder again; what is already gone is no
    // failure. `done` tells what was removed.
    static bool Uninstall(const Installation& installation, QString& done, QString& error);

    // The boot links of the unit and of its socket unit in a unit folder.
    static QString WantsLink(const QString& unitFolder);
    static QString SocketWantsLink(const QString& unitFolder);
};

} // namespace tess
