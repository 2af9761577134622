/*
 * Loads and saves the identifier list's sort and filter choice. Numbers are taken as stored,
 * without a range check; `IdentifierListQuery` answers an unknown one with no order or filter
 * line.
 */
#include "workstation/users/IdentifierListSettings.h"

#include "common/RegistryHelpers.h"
#include "common/platform/Registry.h"

namespace tess {

const QString IdentifierListSettings::RegistryKey =
    QStringLiteral("Software\\KORVAL\\TESSALINE\\Badges\\");

namespace {

void ReadInto(const QString& name, int& member) {
    if (const std::optional<qint32> value =
            ReadRegistryInteger(IdentifierListSettings::RegistryKey, name))
        member = *value;
}

} // namespace

void IdentifierListSettings::Read() {
    ReadInto(QStringLiteral("Tri"), Tri);
    ReadInto(QStringLiteral("Filtre"), Filtre);
}

bool IdentifierListSettings::Write() const {
    const auto write = [](const char* name, int value) {
        return Registry::WriteValue(Registry::Root::User, RegistryKey, QString::fromLatin1(name),
                                    QString::number(value));
    };
    // The `&&` stops at the first failure: when "Tri" cannot be written, "Filtre" is not tried.
    return write("Tri", Tri) && write("Filtre", Filtre);
}

} // namespace tess
