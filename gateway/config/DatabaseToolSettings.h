#pragma once

#include <QString>

namespace tess {

// The machine settings of the database server switch made on saving. Every tool is named by a
// full path under the tools key and run from there only: a name searched on the PATH could start
// another program of the same name, with the administrator's password in its environment.
//
// Under `Software\KORVAL\TESSALINE\Tools`: `Systemctl` (default /usr/bin/systemctl),
// `Elevation` (the helper that runs a program as root for a user who is not, default
// /usr/bin/pkexec) and `DatabaseServerUnit` (the systemd unit of the maker's own database server
// instance, default "Korval"). Under `Software\KORVAL\TESSALINE\Database`: `AdministratorPassword`
// (the database administrator's current password) and `NewAdministratorPassword` (the one it gets),
// each enciphered as `DatabasePass` is; without them the installation's defaults.
struct DatabaseToolSettings {
    static inline const QString SystemctlValue = QStringLiteral("Systemctl");
    static inline const QString ElevationValue = QStringLiteral("Elevation");
    static inline const QString ServerUnitValue = QStringLiteral("DatabaseServerUnit");
    static inline const QString AdministratorPasswordValue =
        QStringLiteral("AdministratorPassword");
    static inline const QString NewAdministratorPasswordValue =
        QStringLiteral("NewAdministratorPassword");

    QString systemctl = QStringLiteral("/usr/bin/systemctl");
    QString elevation = QStringLiteral("/usr/bin/pkexec");
    QString serverUnit = QStringLiteral("Korval");
    QString administratorUser = QStringLiteral("SYSDBA");
    QString administratorPassword = QStringLiteral("plumtiger");
    QString newAdministratorPassword = QStringLiteral("MIPLUDOX");
    // The port of the standard server on this computer whose administrator's password is
    // changed: the one `DatabaseLocal` names under the database key, else the server's default.
    quint16 serverPort = 3050;
    // Set when a stored password could not be deciphered; the password change then does not run.
    QString passwordError;

    // The machine settings, each default kept where its value is absent or empty.
    static DatabaseToolSettings Read();
    // Keeps `clear`, enciphered, as the administrator's current password: once the server has
    // taken the new password, the next change must log in with it. False when it cannot be
    // written.
    static bool StoreAdministratorPassword(const QString& clear);
};

} // namespace tess
