#pragma once

#include <QString>
#include <QVariant>

namespace tess {

// The texts the user reports print for the coded values of a user row. A null or unknown
// value prints "Inconnu" unless said otherwise.
class UserReportTexts {
public:
    // 0 "Interdit", 1 "Autorisé", 2 "Tracking", 3 "Accompagné", 4 "Visiteur".
    static QString Status(const QVariant& value);
    // 1 "Autorisé", any other value "Interdit".
    static QString CrisisStatus(const QVariant& value);
    // "O" "2 identifiants", "N" "1 identifiant", any other value as stored.
    static QString AccessMode(const QString& value);
    // 0 "Badge", 1 "Code PIN", 2 "Autre", 3 "Code".
    static QString IdentifierType(const QVariant& value);
    // 0 "Actif", 1 "Bloqué", 2 "Perdu", 3 "Volé", 4 "Hors d'usage".
    static QString IdentifierStatus(const QVariant& value);
    // Above 100 "Plage horaire", 0 "Aucune", 1 "Famille de l'utilisateur", 2 "Groupes de
    // lecteurs"; 100 is unknown.
    static QString ScheduleRestriction(const QVariant& value);
    // 0 "Tous les lecteurs", 1 "Famille de l'utilisateur", 2 "Groupe principal et additionnel".
    static QString ReaderRights(const QVariant& value);
    // 0 "Aucun", 1 "Famille de l'utilisateur", 2 "Groupe d'ascenseurs".
    static QString Lifts(const QVariant& value);
    // "O" "Oui", "N" "Non".
    static QString AntiPassback(const QString& value);

    static const QString Unknown;
};

} // namespace tess
