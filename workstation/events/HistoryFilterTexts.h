#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace tess {

// The texts of the history filter wizard: its own list (titles of the summary blocks, read
// errors, messages), the names of the kinds (a kind is the index of its name), the identifier
// type and status texts of the message table, and the date cells of its grids.
class HistoryFilterTexts {
public:
    // Indexes of the wizard's own texts.
    enum Index {
        ManagementTitle = 0, // 0 to 5: titles of the summary blocks of steps 0 to 5
        NoCategory = 6,
        FiltersReadError = 7,
        UsersReadError = 8,
        IdentifiersReadError = 9,
        AccessPointsReadError = 10,
        EventsReadError = 13,
        AllEvents = 14,
        InsertError = 15,
        UpdateError = 16,
        UserDeleted = 17,
        IdentifierDeleted = 18,
        AccessPointDeleted = 19,
    };
    // Title of the events block of the summary and of the events step.
    static QString EventsTitle();

    static QString Text(int index);
    static const QStringList& Texts();
    // "Utilisateurs", "Familles", "Identifiants", ... by kind; empty for another number.
    static QString KindName(int kind);
    // "Badge", "Code PIN", "Autre" for types 0 to 2; empty otherwise.
    static QString IdentifierType(int type);
    // "Actif" ... "Hors d'usage" for statuses 0 to 4; empty otherwise.
    static QString IdentifierStatus(int status);
    // A date as the grids show it: the date, the time of a value without date, or both.
    static QString DateCell(const QVariant& value);
};

} // namespace tess
