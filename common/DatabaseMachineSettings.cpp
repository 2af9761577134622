#include "common/DatabaseMachineSettings.h"

#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/platform/Registry.h"

#include <optional>

namespace tess {

QString DatabaseMachineSettings::ServerPrefix(const QString& host, int port) {
    if (host.isEmpty())
        return QString();
    // A server of this computer is named by its address: `localhost` may lead to the IPv6 side
    // of the port, which another account can hold while the server listens on 127.0.0.1.
    const QString named = host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0
                              ? QStringLiteral("127.0.0.1")
                              : host;
    return port > 0 ? QStringLiteral("%1/%2:").arg(named).arg(port) : named + QLatin1Char(':');
}

bool DatabaseMachineSettings::Write(const QString& serverPrefix, const QString& user,
                                    const QString& clearPassword) {
    QString password = clearPassword;
    if (!PasswordCipher().EncryptPassword(password))
        return false;
    QList<std::pair<QString, QString>> values = {{QStringLiteral("DatabaseLocal"), serverPrefix},
                                                 {QStringLiteral("DatabaseUser"), user},
                                                 {QStringLiteral("DatabasePass"), password}};
    // `DatabaseFolder` is where the server named until now keeps the databases (only the suite's
    // instance step writes it): another server keeps them elsewhere, the data folder as a rule.
    // It is cleared in the same write as the new server, so that a failed write leaves the old
    // server with its folder and never the old server without it.
    const QString named = Registry::ReadString(Registry::Root::Machine, DatabaseRegistryKey,
                                               QStringLiteral("DatabaseLocal"));
    const std::optional<QString> folder = Registry::ReadValue(
        Registry::Root::Machine, DatabaseRegistryKey, QStringLiteral("DatabaseFolder"));
    if (named.trimmed() != serverPrefix.trimmed() && folder && !folder->isEmpty())
        values.append({QStringLiteral("DatabaseFolder"), QString()});
    return Registry::WriteValues(Registry::Root::Machine, DatabaseRegistryKey, values);
}

bool DatabaseMachineSettings::WriteServerAccount(const QString& account) {
    return Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey,
                                QStringLiteral("DatabaseServerAccount"), account);
}

bool DatabaseMachineSettings::WriteServiceUser(const QString& user) {
    return Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey,
                                QStringLiteral("DatabaseServiceUser"), user);
}

bool DatabaseMachineSettings::WriteDatabaseFolder(const QString& folder) {
    return Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey,
                                QStringLiteral("DatabaseFolder"), folder);
}

QString DatabaseMachineSettings::DatabaseLocation(const QString& serverPrefix,
                                                  const QString& dataFolder) {
    // The settings' folder is a server's: the embedded engine keeps the data folder.
    if (serverPrefix.isEmpty())
        return dataFolder;
    const std::optional<QString> folder = Registry::ReadValue(
        Registry::Root::Machine, DatabaseRegistryKey, QStringLiteral("DatabaseFolder"));
    if (!folder || folder->trimmed().isEmpty())
        return serverPrefix + dataFolder;
    QString named = folder->trimmed();
    if (!named.endsWith(QLatin1Char('/')))
        named += QLatin1Char('/');
    return serverPrefix + named;
}

QString DatabaseMachineSettings::DatabaseName(const QString& serverPrefix,
                                              const QString& dataFolder, const QString& fileName) {
    const QString location = DatabaseLocation(serverPrefix, dataFolder);
    if (location.isEmpty() || location.endsWith(QLatin1Char('/')) ||
        location.endsWith(QLatin1Char('\\')) || location.endsWith(QLatin1Char(':')))
        return location + fileName;
    return location + QLatin1Char('/') + fileName;
}

bool DatabaseMachineSettings::Read(Stored& stored, QString* reason) {
    if (!Registry::IsReadable(Registry::Root::Machine, reason))
        return false;
    const auto read = [](const QString& name, QString& into) {
        if (const auto value =
                Registry::ReadValue(Registry::Root::Machine, DatabaseRegistryKey, name))
            into = *value;
    };
    read(QStringLiteral("DatabaseLocal"), stored.serverPrefix);
    read(QStringLiteral("DatabaseUser"), stored.user);
    read(QStringLiteral("DatabasePass"), stored.cipheredPassword);
    return true;
}

} // namespace tess
