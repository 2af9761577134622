#include "workstation/sitedb/SiteWizardValidation.h"

#include "common/TextHelpers.h"
#include "common/texts/MessageTable.h"

namespace tess {

namespace {
constexpr int TextEnterLabel = 7;   // "Veuillez saisir un libellé"
constexpr int TextAsciiOnly = 8;    // "Le texte ne doit contenir que des caractères ASCII ..."
constexpr int TextBadgeExists = 85; // "Cet identifiant existe déjà"
constexpr int TextBadgeLength = 89; // "La longueur de l'identifiant est incorrecte ..."
constexpr int InfoLongerThan16 = 1; // lstInfos: "Longueur supérieure à 16 caractères"

bool IsDigits(const QString& text) {
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
} // namespace

QString SiteWizardValidation::CheckLabelContent(const QString& label) {
    if (!IsAsciiText(label))
        return MessageTable::Textes(TextAsciiOnly);
    if (label.size() > LabelLength)
        return MessageTable::Infos(InfoLongerThan16);
    return {};
}

QString SiteWizardValidation::CheckLabel(const QString& label) {
    if (label.isEmpty())
        return MessageTable::Textes(TextEnterLabel);
    return CheckLabelContent(label);
}

QString SiteWizardValidation::CheckUserLabel(const QString& label) {
    return CheckLabel(label);
}

QString SiteWizardValidation::CheckBadge(const QString& badge, const QStringList& otherBadges) {
    // The editor lets digits only through; a pasted text is held to the same rule.
    if (badge.size() < BadgeMinLength || badge.size() > BadgeMaxLength || !IsDigits(badge))
        return MessageTable::Textes(TextBadgeLength);
    if (otherBadges.contains(badge))
        return MessageTable::Textes(TextBadgeExists);
    return {};
}

} // namespace tess
