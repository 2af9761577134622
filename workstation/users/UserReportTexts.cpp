/*
 * Turns the coded values of a user row into the French texts the reports print. Numeric codes go
 * through one helper that uses the code as an index into a list of texts, so the order of each
 * list is the coding itself. Letter codes are compared directly, and nothing is kept between
 * calls.
 */
#include "workstation/users/UserReportTexts.h"

#include <initializer_list>

namespace tess {

namespace {

// The text of `value` in `texts` (value 0 first), "Inconnu" for null or another value.
QString Pick(const QVariant& value, std::initializer_list<const char*> texts) {
    // The null test is needed besides `ok`: a null integer variant converts to 0 and would
    // otherwise print the first text, such as "Interdit" for a status.
    bool ok = false;
    const int n = value.toInt(&ok);
    if (value.isNull() || !ok || n < 0 || n >= int(texts.size()))
        return UserReportTexts::Unknown;
    return QString::fromUtf8(texts.begin()[n]);
}

} // namespace

const QString UserReportTexts::Unknown = QStringLiteral("Inconnu");

QString UserReportTexts::Status(const QVariant& value) {
    return Pick(value, {"Interdit", "Autorisé", "Tracking", "Accompagné", "Visiteur"});
}

// Has no "Inconnu" case: null, 0 and 2 all print "Interdit".
QString UserReportTexts::CrisisStatus(const QVariant& value) {
    return !value.isNull() && value.toInt() == 1 ? QString::fromUtf8("Autorisé")
                                                 : QStringLiteral("Interdit");
}

QString UserReportTexts::AccessMode(const QString& value) {
    if (value == QLatin1String("O"))
        return QStringLiteral("2 identifiants");
    if (value == QLatin1String("N"))
        return QStringLiteral("1 identifiant");
    return value;
}

QString UserReportTexts::IdentifierType(const QVariant& value) {
    return Pick(value, {"Badge", "Code PIN", "Autre", "Code"});
}

QString UserReportTexts::IdentifierStatus(const QVariant& value) {
    return Pick(value, {"Actif", "Bloqué", "Perdu", "Volé", "Hors d'usage"});
}

// Codes above 100 carry a schedule id, so 107 gives "Plage horaire"; 3 to 100 fall through to the
// list and give "Inconnu".
QString UserReportTexts::ScheduleRestriction(const QVariant& value) {
    if (!value.isNull() && value.toInt() > 100)
        return QStringLiteral("Plage horaire");
    return Pick(value, {"Aucune", "Famille de l'utilisateur", "Groupes de lecteurs"});
}

QString UserReportTexts::ReaderRights(const QVariant& value) {
    return Pick(value, {"Tous les lecteurs", "Famille de l'utilisateur",
                        "Groupe principal et additionnel"});
}

QString UserReportTexts::Lifts(const QVariant& value) {
    return Pick(value, {"Aucun", "Famille de l'utilisateur", "Groupe d'ascenseurs"});
}

QString UserReportTexts::AntiPassback(const QString& value) {
    if (value == QLatin1String("O"))
        return QStringLiteral("Oui");
    if (value == QLatin1String("N"))
        return QStringLiteral("Non");
    return Unknown;
}

} // namespace tess
