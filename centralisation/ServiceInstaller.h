#pragma once

#include <QString>
#include <QStringList>

namespace tess {

// The install step of the service program (`--install`, `--uninstall`): the systemd unit
// `Service_Tessaline.service`, enabled at boot, and the machine key `ServiceRegistryKey` whose
// existence tells the workstation that the service is installed (it then hosts no server of
// its own).
class ServiceInstaller {
public:
    static inline const QString UnitName = QStringLiteral("Service_Tessaline.service");
    // The unit of the packaged Firebird server.
    static inline const QString FirebirdServerUnit = QStringLiteral("firebird3.0.service");
    static inline const QString DefaultUnitFolder = QStringLiteral("/etc/systemd/system");
    // Machine setting naming the unit folder (value `UnitFolder`); the default when absent.
    static inline const QString SettingsKey =
        QStringLiteral("Software\\KORVAL\\TESSALINE\\Service");

    struct Installation {
        QString unitFolder;
        QString programPath;
        // The service runs as the owner of this folder (the databases and the log lie there),
        // and writes nothing outside it and the lock folder.
        QString dataFolder;
        QString lockFolder;
        // Variables the service needs to find the same folders as the installing process
        // (data folder, registry roots, Firebird configuration), as "NAME=value".
        QStringList environment;
    };

    static QString UnitFolderSetting();
    // The installation of the running program, from the settings and the environment.
    static Installation ForThisProgram();

    // The account the service runs as: the data folder's owner, with that account's primary
    // group. False with the reason when the folder cannot be read, its owner is unknown or is
    // root: the service never runs as root.
    static bool ServiceAccount(const QString& dataFolder, QString& user, QString& group,
                               QString& error);

    // The unit's text: run as `user` and `group`, without new privileges, the system read-only
    // but for the data and lock folders, with a temporary folder of its own.
    static QString UnitText(const Installation& installation, const QString& user,
                            const QString& group);

    // Writes the unit, its boot link and the key; false with the reason (a data folder of root's
    // writes nothing).
    static bool Install(const Installation& installation, QString& error);
    // Removes them; what is already gone is no failure.
    static bool Uninstall(const QString& unitFolder, QString& error);

    // The boot link of the unit in a unit folder.
    static QString WantsLink(const QString& unitFolder);
};

} // namespace tess
