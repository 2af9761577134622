/*
 * Turns database rows into the plain structs that fill the wizard's tables. Each reader clears its
 * output, builds its SQL and passes it to one shared helper with a callback that appends a struct
 * per row, so errors are reported in the same way throughout. The site lists add mask conditions
 * when the operator is filtered, with the mask values bound in the order of the conditions. The
 * event lists depend on language and event set instead. EventListMatches then compares such a list
 * with the texts read back from a grid.
 */
#include "workstation/events/HistoryFilterLists.h"

#include "workstation/sitedb/SiteOperationSupport.h"

#include <QSqlError>
#include <QSqlQuery>

#include <functional>

namespace tess {

namespace {

// Runs one read with bound values through the site module's reader and hands each row to
// `read`; false with the message.
bool Read(QSqlDatabase db, const QString& sql, const QVariantList& values, QString& error,
          const std::function<void(const QSqlQuery&)>& read) {
    QSqlQuery query(db);
    // The row callback returns true after each row whatever `read` did with it, so a reader that
    // skips a row does not end the loop.
    const int code = SiteOperationSupport::Select(query, sql, values, [&](const QSqlQuery& row) {
        read(row);
        return true;
    });
    if (SiteOperationSupport::IsSuccess(code))
        return true;
    // The database's own text is preferred; the general error text serves when that is empty, and
    // a fixed message when both are blank. The caller therefore has something to display after a
    // failure.
    const QSqlError e = query.lastError();
    error = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    // A closed connection fails before the driver says anything.
    if (error.trimmed().isEmpty())
        error = db.isOpen() ? QStringLiteral("query failed") : QStringLiteral("database not open");
    return false;
}

QString Text(const QSqlQuery& query, int column) {
    return SiteOperationSupport::TrimmedChar(query.value(column));
}

// The last name decides: without it the first name is dropped too, which lets callers test for an
// empty result or fall back to another text.
QString PersonName(const QString& last, const QString& first) {
    return last.isEmpty() ? QString() : last + QLatin1Char(' ') + first;
}

} // namespace

bool HistoryFilterLists::ReadUsers(QSqlDatabase site, const SiteOperator& op,
                                   std::vector<User>& rows, QString& error) {
    // Cleared before the query runs, so a failed read does not leave the previous list in place.
    rows.clear();
    // The inner join leaves out a user who has no row in T_INFOS_UTILISATEURS_IFU.
    QString sql = QStringLiteral(
        "SELECT U.AJOUT_UTIL, U.NUMERO, U.UTI_LIBELLE, I.IFU_NOM, I.IFU_PRENOM "
        "FROM T_UTILISATEURS_UTI U JOIN T_INFOS_UTILISATEURS_IFU I ON (U.NUMERO = I.UTI_ID)");
    QVariantList values;
    if (SiteOperationSupport::IsFiltered(op)) {
        sql += QStringLiteral(" WHERE (") +
               SiteOperationSupport::MeetsCondition(QStringLiteral("U.UTI_SOCIETE")) +
               QStringLiteral(")");
        values << SiteOperationSupport::MaskValue(op.sectorMask);
    }
    // Column indexes follow the SELECT list, so the two must change together. AJOUT_UTIL is
    // selected first but is the last member of User.
    return Read(site, sql, values, error, [&](const QSqlQuery& q) {
        rows.push_back(
            {q.value(1).toInt(), Text(q, 2), PersonName(Text(q, 3), Text(q, 4)), q.value(0)});
    });
}

bool HistoryFilterLists::ReadIdentifiers(QSqlDatabase site, const SiteOperator& op,
                                         std::vector<Identifier>& rows, QString& error) {
    rows.clear();
    // The outer joins keep identifiers that have no owner, or whose owner has no information row.
    // In SQL a NULL BDG_TYPE does not satisfy `<> 3`, so such a row is left out as well.
    QString sql = QStringLiteral(
        "SELECT B.BDG_ID, B.BDG_NUMERO, B.BDG_STATUT, B.BDG_DATE_CREATION, B.BDG_TYPE, B.UTI_ID, "
        "U.UTI_LIBELLE, I.IFU_NOM, I.IFU_PRENOM FROM T_BADGES_BDG B "
        "LEFT OUTER JOIN T_UTILISATEURS_UTI U ON (B.UTI_ID = U.NUMERO) "
        "LEFT OUTER JOIN T_INFOS_UTILISATEURS_IFU I ON (I.UTI_ID = B.UTI_ID) "
        "WHERE (B.BDG_TYPE <> 3)");
    QVariantList values;
    if (SiteOperationSupport::IsFiltered(op)) {
        // As AND binds before OR: an owned identifier must meet the mask, its owner meet it and
        // lie inside it; an identifier without owner is always listed.
        sql += QStringLiteral(" AND ((") +
               SiteOperationSupport::MeetsCondition(QStringLiteral("B.BDG_SOCIETES")) +
               QStringLiteral(") AND (") +
               SiteOperationSupport::MeetsCondition(QStringLiteral("U.UTI_SOCIETE")) +
               QStringLiteral(") AND (") +
               SiteOperationSupport::InsideCondition(QStringLiteral("U.UTI_SOCIETE")) +
               QStringLiteral(") AND B.UTI_ID IS NOT NULL OR B.UTI_ID IS NULL)");
        const QVariant mask = SiteOperationSupport::MaskValue(op.sectorMask);
        // One value for each of the three conditions above, in their order; adding or removing a
        // condition means changing this line too.
        values << mask << mask << mask;
    }
    return Read(site, sql, values, error, [&](const QSqlQuery& q) {
        const QString last = Text(q, 7);
        // The owner shows as last and first name when there is a last name, otherwise as
        // UTI_LIBELLE, which is empty for an identifier without owner.
        rows.push_back({q.value(0).toInt(), q.value(4).toInt(), Text(q, 1), q.value(2).toInt(),
                        last.isEmpty() ? Text(q, 6) : PersonName(last, Text(q, 8)), q.value(3)});
    });
}

bool HistoryFilterLists::ReadAccessPoints(QSqlDatabase site, const SiteOperator& op,
                                          std::vector<AccessPoint>& rows, QString& error) {
    rows.clear();
    QString sql = QStringLiteral("SELECT NUM_LECT, VALIDE, LIBELLE FROM LECTEURS");
    QVariantList values;
    if (SiteOperationSupport::IsFiltered(op)) {
        sql += QStringLiteral(" WHERE (") +
               SiteOperationSupport::MeetsCondition(QStringLiteral("SOCIETE")) +
               QStringLiteral(")");
        values << SiteOperationSupport::MaskValue(op.sectorMask);
    }
    return Read(site, sql, values, error, [&](const QSqlQuery& q) {
        // VALIDE is tested here on the text returned by Text, not in the WHERE clause, and only a
        // value equal to "N" drops the reader.
        if (Text(q, 1) != QLatin1String("N"))
            rows.push_back({q.value(0).toInt(), Text(q, 2)});
    });
}

bool HistoryFilterLists::ReadRefusalDetails(QSqlDatabase application, bool spanish,
                                            std::vector<Event>& rows, QString& error) {
    rows.clear();
    // A column name cannot be bound as a value, so the language picks one of two fixed names that
    // is inserted into the SQL text.
    const QString sql =
        QStringLiteral("SELECT LIB_EV_ID, %1 FROM T_EVENEMENTS_LIB "
                       "WHERE (LIB_EV_ID BETWEEN 1 AND 33) ORDER BY LIB_EV_ID ASC")
            .arg(spanish ? QStringLiteral("LIB_NOM_EV_ESP") : QStringLiteral("LIB_NOM_EV"));
    return Read(application, sql, {}, error, [&](const QSqlQuery& q) {
        rows.push_back({Text(q, 1), QString(), q.value(0).toInt()});
    });
}

bool HistoryFilterLists::ReadEvents(QSqlDatabase application, bool spanish, EventSet set,
                                    std::vector<Event>& rows, QString& error) {
    rows.clear();
    QString where;
    switch (set) {
    case EventSet::All:
        where = QStringLiteral("(LIB_EV_ID > 100)");
        break;
    // The set has a gap: 107 is left out while 108 is taken. The OR needs no parentheses as long
    // as this text is the whole WHERE clause.
    case EventSet::OfUsers:
        where = QStringLiteral("(LIB_EV_ID BETWEEN 102 AND 106) OR (LIB_EV_ID = 108)");
        break;
    // This set is chosen by the two index columns alone, without a range of codes.
    case EventSet::OfAccessPoints:
        where = QStringLiteral("(LIB_INDICE_1 = 'UTIL') AND (LIB_INDICE_2 = 'LECT')");
        break;
    }
    const QString sql =
        QStringLiteral("SELECT LIB_EV_ID, %1, %2 FROM T_EVENEMENTS_LIB WHERE %3 "
                       "ORDER BY LIB_EV_ID ASC")
            .arg(spanish ? QStringLiteral("LIB_NOM_EV_ESP") : QStringLiteral("LIB_NOM_EV"),
                 spanish ? QStringLiteral("LIB_NOM_ACT_ESP") : QStringLiteral("LIB_NOM_ACT"),
                 where);
    return Read(application, sql, {}, error, [&](const QSqlQuery& q) {
        rows.push_back({Text(q, 1), Text(q, 2), q.value(0).toInt()});
    });
}

bool HistoryFilterLists::EventListMatches(const std::vector<Event>& rows,
                                          const QList<QStringList>& gridRows) {
    // The extra row is the trailing one: three events need four grid rows, and an empty list
    // matches a grid holding just that row. The last row is counted but its texts are not
    // examined. A grid that has dropped its trailing row does not match its own list.
    if (qsizetype(rows.size()) + 1 != gridRows.size())
        return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QStringList& cells = gridRows[qsizetype(i)];
        bool isNumber = false;
        // The order of the tests matters: the size check guards the indexing, and toInt must run
        // before isNumber is read. A cell that is not a number converts to 0, so without the
        // isNumber test it would pass for code 0.
        if (cells.size() < 3 || cells[0] != rows[i].name || cells[1] != rows[i].action ||
            cells[2].toInt(&isNumber) != rows[i].code || !isNumber)
            return false;
    }
    return true;
}

} // namespace tess
