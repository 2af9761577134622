#pragma once

#include "workstation/events/THistoryFilter.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

namespace tess {

// What the history window's search panel asks for.
struct HistorySearch {
    bool limited = true;
    qint32 limit = 1000;
    qint32 sectorMask = 0; // the checked sectors: bit = sector id - 1
    bool byDates = false;
    QDateTime from; // both bounds inclusive, on the event time
    QDateTime to;
    // The window's filter, used only with "Choisir un filtre enregistré" or "Générer un filtre
    // pour cette recherche".
    bool useFilter = false;
    THistoryFilter filter;
};

// The statement of the event history as lines (submitted joined by CR LF), every value bound
// in order to its '?' marks; each clause builder adds its text (empty when it has nothing to
// add) and appends its values.
class HistoryQuery {
public:
    struct Statement {
        QStringList lines;
        QVariantList values;
        // The most rows it gives ("Limiter les résultats"); none when the limit is lifted.
        std::optional<qint32> limit;
        QString Text() const { return lines.join(QStringLiteral("\r\n")); }
    };
    // The number text of identifier `BDG_ID`; nullopt when no such identifier exists.
    using IdentifierNumber = std::function<std::optional<QString>(qint32 id)>;

    static Statement BuildHistoryQuery(const HistorySearch& search,
                                       const IdentifierNumber& identifierNumber);

    static QString BuildSectorClause(qint32 mask, QVariantList& values);
    static QString BuildDateClause(const QDateTime& from, const QDateTime& to,
                                   QVariantList& values);
    static QString BuildCategoryClause(const THistoryFilter& filter,
                                       const IdentifierNumber& identifierNumber,
                                       QVariantList& values);
    static QString BuildConditionClause(const THistoryFilter& filter,
                                        const IdentifierNumber& identifierNumber,
                                        QVariantList& values);
    // One criterion (kind, choice, number, text) of the category or the condition.
    static QString BuildCriterionClause(qint32 kind, qint32 choice, qint32 number,
                                        const QString& text,
                                        const IdentifierNumber& identifierNumber,
                                        QVariantList& values);
    static QString BuildIdentifierClause(qint32 choice, qint32 number, const QString& text,
                                         const IdentifierNumber& identifierNumber,
                                         QVariantList& values);
    static QString BuildEventClause(const THistoryFilter& filter, QVariantList& values);

    // The purge of the events strictly more than `PurgeMonths` months old (the database's
    // month difference from the event time to its present time stamp), `PurgeMonths` bound.
    static QString PurgeStatement();
    static constexpr int PurgeMonths = 3;
};

} // namespace tess
