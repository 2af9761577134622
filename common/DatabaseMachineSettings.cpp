#include "common/DatabaseMachineSettings.h"

#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/platform/Registry.h"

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
    return Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey,
                                QStringLiteral("DatabaseLocal"), serverPrefix) &&
           Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey,
                                QStringLiteral("DatabaseUser"), user) &&
           Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey,
                                QStringLiteral("DatabasePass"), password);
}

bool DatabaseMachineSettings::WriteServerAccount(const QString& account) {
    return Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey,
                                QStringLiteral("DatabaseServerAccount"), account);
}

bool DatabaseMachineSettings::WriteServiceUser(const QString& user) {
    return Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey,
                                QStringLiteral("DatabaseServiceUser"), user);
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
