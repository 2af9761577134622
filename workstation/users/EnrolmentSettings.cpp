/*
 * Moves single integers between the enrolment dialogs and the user's registry; nothing is kept
 * between calls.
 */
#include "workstation/users/EnrolmentSettings.h"

#include "common/RegistryHelpers.h"
#include "common/platform/Registry.h"

namespace tess {

// The spelling is part of the stored data: under a corrected spelling the values already saved
// would no longer be found.
const QString EnrolmentSettings::BulkPanelsKey =
    QStringLiteral("Software\\KORVAL\\TESSALINE\\Enrolement\\GategoryPanelGroup\\");
const QString EnrolmentSettings::BulkPagesKey =
    QStringLiteral("Software\\KORVAL\\TESSALINE\\Enrolement\\PageControl\\");
const QString EnrolmentSettings::SinglePanelsKey =
    QStringLiteral("Software\\KORVAL\\TESSALINE\\Enrolement\\Utilisateur\\GategoryPanelGroup\\");
const QString EnrolmentSettings::SinglePagesKey =
    QStringLiteral("Software\\KORVAL\\TESSALINE\\Enrolement\\Utilisateur\\PageControl\\");

std::optional<int> EnrolmentSettings::Read(const QString& key, const QString& name) {
    return ReadRegistryInteger(key, name);
}

// The value is stored as decimal text, 1 as "1". The outcome is not returned, so a caller simply
// goes on to its next value.
void EnrolmentSettings::Write(const QString& key, const QString& name, int value) {
    Registry::WriteValue(Registry::Root::User, key, name, QString::number(value));
}

} // namespace tess
