/*
 * Reads rights rows from the application database into a map, by operator type or by single
 * operator. Both public functions share one reader and add their own name to a failure, keeping
 * the cause nested. An operator or type without rows gives an empty map, not an error.
 */
#include "workstation/core/FicheOperateur.h"

#include "common/firebird/QueryRows.h"
#include "common/platform/ExceptionChain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tess {

namespace {

// Every row sets map[RIGHT_NAME] = RIGHT_VALUE; a later row for the same key wins.
RightsMap ReadRights(const QSqlDatabase& db, const QString& sql, qint32 id) {
    QSqlQuery query(db);
    // The rows are read once from first to last, so the driver need not keep them for going back.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw TessalineError(query.lastError().text());
    query.bindValue(0, id);
    if (!query.exec())
        throw TessalineError(query.lastError().text());
    RightsMap rights;
    // Cut short, the rights missing would read as refused, or as their defaults.
    if (!QueryRows::Read(query,
                         [&] { rights[query.value(0).toString()] = query.value(1).toInt(); }))
        throw TessalineError(QueryRows::Error(query));
    return rights;
}

} // namespace

RightsMap FicheOperateur::GetGroupRights(const QSqlDatabase& cnxApplication, qint32 type) {
    try {
        return ReadRights(cnxApplication,
                          QStringLiteral("select RIGHT_NAME, RIGHT_VALUE from GROUP_RIGHTS where "
                                         "GROUP_ID=? ORDER BY RIGHT_NAME ASC"),
                          type);
    } catch (...) {
        RethrowNested(QStringLiteral("FicheOperateur::GetGroupRights"));
    }
}

RightsMap FicheOperateur::GetRights(const QSqlDatabase& cnxApplication,
                                    const FicheOperateur& record) {
    try {
        // Types 1 to 3 share their group's rows, so personal RIGHTS rows of such an operator are
        // ignored. A failure in this branch is nested under both function names.
        if (record.Type >= 1 && record.Type <= 3)
            return GetGroupRights(cnxApplication, record.Type);
        return ReadRights(cnxApplication,
                          QStringLiteral("select RIGHT_NAME, RIGHT_VALUE from RIGHTS where "
                                         "OPERATOR_ID=? ORDER BY RIGHT_NAME ASC"),
                          record.Id);
    } catch (...) {
        RethrowNested(QStringLiteral("FicheOperateur::GetRights"));
    }
}

} // namespace tess
