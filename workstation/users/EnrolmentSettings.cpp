#include "workstation/users/EnrolmentSettings.h"

#include "common/platform/Registry.h"

namespace tess {

const QString EnrolmentSettings::BulkPanelsKey =
    QStringLiteral("Software\\KORVAL\\TESSALINE\\Enrolement\\GategoryPanelGroup\\");
const QString EnrolmentSettings::BulkPagesKey =
    QStringLiteral("Software\\KORVAL\\TESSALINE\\Enrolement\\PageControl\\");
const QString EnrolmentSettings::SinglePanelsKey =
    QStringLiteral("Software\\KORVAL\\TESSALINE\\Enrolement\\Utilisateur\\GategoryPanelGroup\\");
const QString EnrolmentSettings::SinglePagesKey =
    QStringLiteral("Software\\KORVAL\\TESSALINE\\Enrolement\\Utilisateur\\PageControl\\");

std::optional<int> EnrolmentSettings::Read(const QString& key, const QString& name) {
    const std::optional<QString> text = Registry::ReadValue(Registry::Root::User, key, name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

void EnrolmentSettings::Write(const QString& key, const QString& name, int value) {
    Registry::WriteValue(Registry::Root::User, key, name, QString::number(value));
}

} // namespace tess
