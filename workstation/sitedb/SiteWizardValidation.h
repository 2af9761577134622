#pragma once

#include <QString>
#include <QStringList>

namespace tess {

// The checks the site wizard makes while the operator types, so that nothing reaches the save
// that the site database would refuse: every label of sectors, users and readers lands in a
// column of the domain `D_LIBELLE` (at most 16 ASCII characters), badge numbers in a column of
// 16 ASCII characters. Each check answers the message to show, empty when the value is accepted.
class SiteWizardValidation {
public:
    static constexpr int LabelLength = 16;
    static constexpr int BadgeMinLength = 4;
    static constexpr int BadgeMaxLength = 16;
    // The site name column of the site database (SITES.SITE) holds 36 characters.
    static constexpr int SiteNameLength = 36;

    // A label for D_LIBELLE: not empty ("Veuillez saisir un libellé"), ASCII only, at most 16.
    static QString CheckLabel(const QString& label);
    // A label that may still be empty (empty labels are skipped by the save).
    static QString CheckLabelContent(const QString& label);

    // The "Matricule" cell of a user row.
    static QString CheckUserLabel(const QString& label);
    // The "Badge" cell of a user row against the badges of the other rows: 4 to 16 digits, and
    // no other row holds it.
    static QString CheckBadge(const QString& badge, const QStringList& otherBadges);
};

} // namespace tess
