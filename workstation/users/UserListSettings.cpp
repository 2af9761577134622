/*
 * Loads and stores the four sort and filter choices of the user list under one registry key. Read
 * and Write must use the same value names, or a saved choice is not found again.
 */
#include "workstation/users/UserListSettings.h"

#include "common/RegistryHelpers.h"
#include "common/platform/Registry.h"

namespace tess {

const QString UserListSettings::RegistryKey =
    QStringLiteral("Software\\KORVAL\\TESSALINE\\Utilisateurs\\");

namespace {

void ReadInto(const QString& name, int& member) {
    // The optional tells a stored 0 from no value, so a saved status filter of 0 does replace the
    // default -1.
    if (const std::optional<qint32> value =
            ReadRegistryInteger(UserListSettings::RegistryKey, name))
        member = *value;
}

} // namespace

void UserListSettings::Read() {
    ReadInto(QStringLiteral("Tri"), Tri);
    ReadInto(QStringLiteral("Critere"), Critere);
    ReadInto(QStringLiteral("FiltreFamille"), FiltreFamille);
    ReadInto(QStringLiteral("FiltreStatut"), FiltreStatut);
}

bool UserListSettings::Write() const {
    const auto write = [](const char* name, int value) {
        return Registry::WriteValue(Registry::Root::User, RegistryKey, QString::fromLatin1(name),
                                    QString::number(value));
    };
    // Stops at the first failure, leaving the values already written in place.
    return write("Tri", Tri) && write("Critere", Critere) &&
           write("FiltreFamille", FiltreFamille) && write("FiltreStatut", FiltreStatut);
}

} // namespace tess
