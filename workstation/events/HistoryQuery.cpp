/*
 * Turns a search into one SELECT on `T_EVENEMENTS_EVEN` and the values for its marks.
 * `BuildHistoryQuery` adds the parts in the order of the text: row limit, columns, sectors, dates,
 * then the filter's category, condition and event. Each builder returns its clause and appends its
 * values to the shared list in the same call. Marks are matched by position, so the calls must
 * keep the order of the clauses. Typed texts reach the statement only as bound values.
 */
#include "workstation/events/HistoryQuery.h"

namespace tess {

namespace {

constexpr int kUsers = 0;
constexpr int kIdentifiers = 2;
constexpr int kAccessPoints = 3;
constexpr int kAll = 0;
constexpr int kFromList = 1;
constexpr int kTyped = 2;
constexpr int kRefusalEvent = 105;

// Each entry carries its own comma except the last, as the lines are joined with line breaks only.
// The position here decides the column's place in the result.
const char* const kColumns[] = {
    "EVEN_TIME_RECPT,", "EVEN_TIME_EVEN,", "EVEN_LIBELLE || ' ' || EVEN_LIB_ACTION,",
    "EVEN_NOM_UTIL,",   "EVEN_LIB_MODUL,", "EVEN_LIB_AUTRE,",
    "EVEN_NUM_BADGE,",  "EVEN_NOM_CENT,",  "EVEN_JXR || '.' || EVEN_CPT_CENT"};

// Compares with a four-letter text no identifier holds: no event matches.
const char kNoIdentifier[] = " AND (EVEN_NUM_BADGE='NULL') ";

} // namespace

HistoryQuery::Statement HistoryQuery::BuildHistoryQuery(const HistorySearch& search,
                                                        const IdentifierNumber& identifierNumber) {
    Statement statement;
    QStringList& lines = statement.lines;
    QVariantList& values = statement.values;
    const auto add = [&lines](const QString& line) {
        if (!line.isEmpty())
            lines << line;
    };
    lines << QStringLiteral("select");
    if (search.limited) {
        lines << QStringLiteral(" first ? ");
        // This mark comes first in the text, so its value has to be the first in the list.
        values << search.limit;
        statement.limit = search.limit;
    }
    for (const char* column : kColumns)
        lines << QString::fromLatin1(column);
    lines << QStringLiteral("from T_EVENEMENTS_EVEN ") << QStringLiteral(" WHERE ");
    // The sector clause is added whatever the search and has no leading AND; the later clauses
    // start with AND and rely on it standing right after WHERE.
    add(BuildSectorClause(search.sectorMask, values));
    if (search.byDates)
        add(BuildDateClause(search.from, search.to, values));
    if (search.useFilter) {
        const THistoryFilter& filter = search.filter;
        if (filter.categoryValid)
            add(BuildCategoryClause(filter, identifierNumber, values));
        if (filter.conditionValid)
            add(BuildConditionClause(filter, identifierNumber, values));
        // With code 0 no clause is added, so events of every code remain in the result.
        if (filter.eventValid && filter.eventCode != 0)
            add(BuildEventClause(filter, values));
    }
    lines << QStringLiteral("order by EVEN_ID desc");
    return statement;
}

QString HistoryQuery::BuildSectorClause(qint32 mask, QVariantList& values) {
    // Sectors 1 and 3 set bits 0 and 2, which makes mask 5; an event passes when it shares at
    // least one bit. With mask 0 no event passes. The CAST gives the mark an explicit type.
    values << mask;
    return QStringLiteral(" (BIN_AND(EVEN_SOCIETES,CAST(? AS INTEGER)) !=0) ");
}

QString HistoryQuery::BuildDateClause(const QDateTime& from, const QDateTime& to,
                                      QVariantList& values) {
    // To the second, as the pickers give it.
    const auto second = [](const QDateTime& value) {
        return QDateTime(value.date(),
                         QTime(value.time().hour(), value.time().minute(), value.time().second()));
    };
    values << second(from) << second(to);
    return QStringLiteral(" AND (EVEN_TIME_EVEN >= ? AND EVEN_TIME_EVEN <= ?) ");
}

QString HistoryQuery::BuildCategoryClause(const THistoryFilter& filter,
                                          const IdentifierNumber& identifierNumber,
                                          QVariantList& values) {
    return BuildCriterionClause(filter.categoryKind, filter.categoryChoice, filter.categoryNumber,
                                filter.categoryText, identifierNumber, values);
}

QString HistoryQuery::BuildConditionClause(const THistoryFilter& filter,
                                           const IdentifierNumber& identifierNumber,
                                           QVariantList& values) {
    return BuildCriterionClause(filter.conditionKind, filter.conditionChoice,
                                filter.conditionNumber, filter.conditionText, identifierNumber,
                                values);
}

QString HistoryQuery::BuildCriterionClause(qint32 kind, qint32 choice, qint32 number,
                                           const QString& text,
                                           const IdentifierNumber& identifierNumber,
                                           QVariantList& values) {
    switch (kind) {
    case kUsers:
        switch (choice) {
        case kAll:
            return QStringLiteral("AND (EVEN_NUM_UTIL <> 0)");
        case kFromList:
            values << number;
            return QStringLiteral("AND (EVEN_NUM_UTIL=?)");
        case kTyped:
            values << text;
            return QStringLiteral("AND (EVEN_NOM_UTIL=?)");
        }
        // A choice outside 0 to 2 adds no clause and no value.
        return QString();
    case kIdentifiers:
        if (choice == kAll)
            return QStringLiteral("AND (EVEN_NUM_BADGE <> '')");
        return BuildIdentifierClause(choice, number, text, identifierNumber, values);
    case kAccessPoints:
        switch (choice) {
        case kAll:
            return QStringLiteral("AND (EVEN_TYP_MODUL = 'LECT')");
        case kFromList:
            values << number;
            return QStringLiteral("AND (EVEN_TYP_MODUL='LECT' and EVEN_NUM_MODUL=?)");
        case kTyped:
            values << text;
            return QStringLiteral("AND (EVEN_TYP_MODUL='LECT' and EVEN_LIB_MODUL=?)");
        }
        return QString();
    default:
        // Families, anti-passback zones and other kinds do not narrow the search.
        return QString();
    }
}

QString HistoryQuery::BuildIdentifierClause(qint32 choice, qint32 number, const QString& text,
                                            const IdentifierNumber& identifierNumber,
                                            QVariantList& values) {
    QString wanted;
    if (choice == kFromList) {
        // Both an empty lookup function and an unknown identifier end as an empty `wanted`.
        const std::optional<QString> found =
            identifierNumber ? identifierNumber(number) : std::nullopt;
        wanted = found.value_or(QString());
    } else if (choice == kTyped) {
        wanted = text;
    } else {
        return QString();
    }
    // An empty clause here would drop the criterion and widen the search to other identifiers, so
    // a condition that matches nothing is returned instead, with no value to bind.
    if (wanted.isEmpty())
        return QString::fromLatin1(kNoIdentifier);
    values << wanted;
    return QStringLiteral(" AND (EVEN_NUM_BADGE=?) ");
}

QString HistoryQuery::BuildEventClause(const THistoryFilter& filter, QVariantList& values) {
    const qint32 code = filter.eventCode;
    // The code packs event number and action: 1203 splits into 12 and 3, and 105 into 1 and 5.
    values << code / 100 << code % 100;
    QString clause = QStringLiteral("AND (EVEN_NUMERO=? and EVEN_NUM_ACTION=?)");
    if (filter.refusalValid && code == kRefusalEvent) {
        // Appended after the two halves of the code, since its mark comes last in the clause.
        values << filter.refusalDetail;
        clause += QStringLiteral(" AND (EVEN_TYP_AUTRE='LIST' and EVEN_NUM_AUTRE=?)");
    }
    return clause;
}

QString HistoryQuery::PurgeStatement() {
    // The mark is left for the caller to bind. Firebird counts calendar months here and ignores
    // days: with 3 bound, January events go in May, not yet in April.
    return QStringLiteral("delete from T_EVENEMENTS_EVEN where datediff ( month from "
                          "EVEN_TIME_EVEN to current_timestamp ) > ?");
}

} // namespace tess
