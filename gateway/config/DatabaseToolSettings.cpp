/*
 * Loads the machine settings over the defaults built into the structure, and stores the
 * administrator's password after a change. Plain values and passwords take separate paths, since
 * passwords must be deciphered on reading and enciphered on writing. A deciphering failure travels
 * in passwordError instead of stopping the read.
 */
#include "gateway/config/DatabaseToolSettings.h"

#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/platform/Registry.h"
#include "gateway/config/DatabaseLocationPort.h"

namespace tess {

namespace {

void ReadInto(QString& target, const QString& key, const QString& name) {
    // Trimming comes first, so a value made of blanks keeps the default too.
    const QString value = Registry::ReadString(Registry::Root::Machine, key, name).trimmed();
    if (!value.isEmpty())
        target = value;
}

// Only the reason of a failure is kept, never the stored text.
void ReadPasswordInto(QString& target, const QString& name, QString& error) {
    const auto stored = Registry::ReadValue(Registry::Root::Machine, DatabaseRegistryKey, name);
    if (!stored || stored->isEmpty())
        return;
    // The cipher works in place on this copy; target changes only once deciphering has succeeded.
    QString clear = *stored;
    if (!PasswordCipher().DecryptPassword(clear, [&](const QString& message) { error = message; }))
        return;
    target = clear;
}

} // namespace

DatabaseToolSettings DatabaseToolSettings::Read() {
    DatabaseToolSettings settings;
    ReadInto(settings.systemctl, ToolsRegistryKey, SystemctlValue);
    ReadInto(settings.elevation, ToolsRegistryKey, ElevationValue);
    ReadInto(settings.serverUnit, ToolsRegistryKey, ServerUnitValue);
    bool isPort = false;
    const uint port = DatabaseLocationPort::PortText(
                          Registry::ReadString(Registry::Root::Machine, DatabaseRegistryKey,
                                               QStringLiteral("DatabaseLocal")))
                          .toUInt(&isPort);
    // The range is checked before the cast, since 70000 would wrap to 4464 in a quint16. A prefix
    // without a port fails the conversion and leaves 3050.
    if (isPort && port > 0 && port <= 65535)
        settings.serverPort = static_cast<quint16>(port);
    ReadPasswordInto(settings.administratorPassword, AdministratorPasswordValue,
                     settings.passwordError);
    ReadPasswordInto(settings.newAdministratorPassword, NewAdministratorPasswordValue,
                     settings.passwordError);
    return settings;
}

bool DatabaseToolSettings::StoreAdministratorPassword(const QString& clear) {
    QString stored = clear;
    // When enciphering fails nothing is written, and the stored value stays as it was.
    if (!PasswordCipher().EncryptPassword(stored))
        return false;
    return Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey,
                                AdministratorPasswordValue, stored);
}

} // namespace tess
