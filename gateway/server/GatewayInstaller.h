#pragma once

#include "common/units/SystemdUnits.h"

#include <QString>

namespace tess {

// The install step of the gateway program (`--install`, `--uninstall`): the systemd unit
// `Quorvane_Tessaline.service` and its socket unit `Quorvane_Tessaline.socket`, both enabled at
// boot. The socket unit has systemd hold the supervision port (`[Frontal] SupervPort` of
// `Tessaline.ini`, both address families) from boot on, across the gateway's restarts and
// crashes, and hand it to the gateway: no other account can take it. The gateway runs without a
// desktop under the service's account (the data folder's owner), confined as the service is.
class GatewayInstaller {
public:
    static inline const QString UnitName = QStringLiteral("Quorvane_Tessaline.service");
    static inline const QString SocketUnitName = QStringLiteral("Quorvane_Tessaline.socket");

    // What the program found for its units, and the port its socket unit holds.
    struct Installation : SystemdUnits::Found {
        // `SupervPort` as read, and why it is no port (empty when it is one).
        qint64 supervPort = 0;
        QString supervPortRefusal;
    };

    // The installation of the running program, from the settings and the environment.
    static Installation ForThisProgram();

    static QString UnitText(const Installation& installation, const QString& user,
                            const QString& group);
    // The supervision port on every address, dual-stack.
    static QString SocketUnitText(const Installation& installation);

    // Writes the units and their boot links, then has the manager read them; `done` tells what
    // was written where. False with the reason: no supervision port, an account or a folder the
    // unit cannot serve, a manager that cannot be reached write nothing; a manager that refuses
    // the reload has what was written removed again.
    static bool Install(const Installation& installation, QString& done, QString& error);
    // Removes them and has the manager read the folder again; what is already gone is no
    // failure.
    static bool Uninstall(const Installation& installation, QString& done, QString& error);

    static QString WantsLink(const QString& unitFolder);
    static QString SocketWantsLink(const QString& unitFolder);
};

} // namespace tess
