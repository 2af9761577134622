/*
 * Runs a delete and a series of inserts as one unit, stopping at the first refused statement. An
 * empty row list leaves just the delete.
 */
#include "workstation/schedules/MemberRewrite.h"
#include "common/firebird/JoiningTransaction.h"

#include "workstation/sitedb/SiteOperationSupport.h"

#include <QSqlQuery>

namespace tess {

bool RewriteMembers(QSqlDatabase db, const QString& deleteSql, const QVariantList& key,
                    const QString& insertSql, const QList<QVariantList>& rows) {
    if (!db.isOpen())
        return false;
    // False when a transaction already runs on the connection; commit and rollback are then left
    // to its owner.
    const bool own = db.transaction();
    bool ok = false;
    {
        QSqlQuery query(db);
        ok = SiteOperationSupport::IsSuccess(SiteOperationSupport::Execute(query, deleteSql, key));
    }
    for (auto it = rows.begin(); ok && it != rows.end(); ++it) {
        QSqlQuery query(db);
        ok = SiteOperationSupport::IsSuccess(SiteOperationSupport::Execute(query, insertSql, *it));
    }
    if (own) {
        // A refused commit clears ok, so the rollback below follows it too.
        if (ok)
            ok = JoiningTransaction::CommitConnection(db);
        if (!ok)
            db.rollback();
    }
    return ok;
}

} // namespace tess
