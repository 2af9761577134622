/*
 * Supplies the wizard's wording and formats the dates of its grids. The wizard's own texts and the
 * kind names are lists held here and read by position, while identifier types and statuses are
 * fetched from the message table at an offset. An index, kind, type or status outside its range
 * gives an empty text, so callers need no range check of their own.
 */
#include "workstation/events/HistoryFilterTexts.h"

#include "common/texts/MessageTable.h"

#include <QDateTime>

namespace tess {

namespace {

// Types 0 to 2 map to entries 70 to 72 and statuses 0 to 4 to entries 74 to 78; the range tests
// below keep other entries out of reach.
constexpr int kTextFirstIdentifierType = 70;   // "Badge", "Code PIN", "Autre"
constexpr int kTextFirstIdentifierStatus = 74; // "Actif" ... "Hors d'usage"

// The position is the kind number that filters store, so names must not be reordered: "Points
// d'accès" has to stay at 3.
const QStringList KindNames{
    QStringLiteral("Utilisateurs"),     QStringLiteral("Familles"),
    QStringLiteral("Identifiants"),     QStringLiteral("Points d'accès"),
    QStringLiteral("Zones APB"),        QStringLiteral("Commandes divers"),
    QStringLiteral("Paramétrage"),      QStringLiteral("Systéme"),
    QStringLiteral("Evènements"),       QStringLiteral("Fonctionnement lecteurs"),
    QStringLiteral("Boutons poussoirs")};

const QString DateFormat = QStringLiteral("dd/MM/yyyy");
const QString TimeFormat = QStringLiteral("HH:mm:ss");

} // namespace

const QStringList& HistoryFilterTexts::Texts() {
    // The order must match the `Index` values of the header; entry 14, for example, is
    // `AllEvents`.
    static const QStringList texts{
        QStringLiteral("Gestion du filtre"),
        QStringLiteral("Nom du filtre"),
        QStringLiteral("Catégories"),
        QStringLiteral("Filtre catégorie"),
        QStringLiteral("Conditions"),
        QStringLiteral("Filtre condition"),
        QStringLiteral("Pas de catégorie"),
        QStringLiteral("BD erreur filtres historique"),
        QStringLiteral("BD erreur utilisateurs"),
        QStringLiteral("BD erreur identifiants"),
        QStringLiteral("BD erreur lecteurs points accès"),
        QStringLiteral("BD erreur familles"),
        QStringLiteral("BD erreur zones APB"),
        QStringLiteral("BD erreur évènements"),
        QStringLiteral("Tous les évènements"),
        QStringLiteral("BD erreur enregistrement filtre historique"),
        QStringLiteral("BD erreur modification filtre historique"),
        QStringLiteral("Utilisateur supprimé de la base de données."),
        QStringLiteral("Identifiant supprimé de la base de données."),
        QStringLiteral("Lecteur point d'accès supprimé de la base de données."),
        QStringLiteral("Famille supprimée de la base de données."),
        QStringLiteral("Zone APB supprimée de la base de données.")};
    return texts;
}

QString HistoryFilterTexts::EventsTitle() {
    return QStringLiteral("Evènements");
}

QString HistoryFilterTexts::Text(int index) {
    return Texts().value(index);
}

QString HistoryFilterTexts::KindName(int kind) {
    return KindNames.value(kind);
}

QString HistoryFilterTexts::IdentifierType(int type) {
    return type >= 0 && type <= 2 ? MessageTable::Textes(kTextFirstIdentifierType + type)
                                  : QString();
}

QString HistoryFilterTexts::IdentifierStatus(int status) {
    return status >= 0 && status <= 4 ? MessageTable::Textes(kTextFirstIdentifierStatus + status)
                                      : QString();
}

QString HistoryFilterTexts::DateCell(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().toString(DateFormat);
    case QMetaType::QTime:
        return value.toTime().toString(TimeFormat);
    default:
        break;
    }
    // Other types, such as a time stamp or a text Qt can parse, go through this conversion; what
    // cannot be converted gives an empty cell.
    const QDateTime when = value.toDateTime();
    if (!when.isValid())
        return QString();
    // Midnight is taken as a date without time: 00:00:00 shows the date alone, 00:00:01 shows
    // both.
    if (when.time() == QTime(0, 0))
        return when.date().toString(DateFormat);
    return when.toString(DateFormat + QLatin1Char(' ') + TimeFormat);
}

} // namespace tess
