/*
 * Builds three recurring database steps on the shared `Select` and `Execute`, all of which report
 * 0 or a failure code. The two readers pass a lambda that `Select` calls per row, and its return
 * value decides whether reading goes on. The transaction step begins first and then loops over
 * `Execute`, whose own attempt to begin one is then refused, so nothing is committed until the
 * loop has ended.
 */
#include "workstation/sitedb/SiteOperationSteps.h"

#include "workstation/sitedb/SiteOperationSupport.h"

#include "common/firebird/JoiningTransaction.h"

namespace tess {

int SiteOperationSteps::ReadCount(QSqlQuery& query, const QString& sql, qint32& count,
                                  const QVariantList& values) {
    bool read = false;
    bool valid = false;
    qint32 value = 0;
    const int code = SiteOperationSupport::Select(query, sql, values, [&](const QSqlQuery& row) {
        read = true;
        value = row.value(QStringLiteral("NOMBRE")).toInt(&valid);
        return false;
    });
    if (code != SiteOperationSupport::Success)
        return code;
    // A statement that ran but gave no row, or a value that is no integer, still counts as a
    // failure; `count` then keeps what the caller had in it.
    if (!read || !valid)
        return SiteOperationSupport::OtherFailure;
    count = value;
    return code;
}

int SiteOperationSteps::FillList(QSqlQuery& query, const QString& sql, const QVariantList& values,
                                 const QString& textColumn, const QString& objectColumn,
                                 TextObjectList& list) {
    list.clear();
    return SiteOperationSupport::Select(query, sql, values, [&](const QSqlQuery& row) {
        list.append({row.value(textColumn).toString(), row.value(objectColumn).toInt()});
        return true;
    });
}

int SiteOperationSteps::RunInOneTransaction(QSqlDatabase& db, QSqlQuery& query,
                                            const QList<Statement>& statements) {
    if (!db.isOpen())
        return SiteOperationSupport::OtherFailure;
    // The query takes the connection's transaction when it is prepared, so the transaction
    // begins before the first statement. Inside a caller's transaction the statements are a
    // savepoint of it, undone alone when one fails.
    JoiningTransaction transaction(db, "TESS_STEPS");
    if (!transaction.IsActive())
        return SiteOperationSupport::FailureCode(db.lastError());
    for (const Statement& statement : statements) {
        const int code = SiteOperationSupport::Execute(query, statement.sql, statement.values);
        if (code != SiteOperationSupport::Success) {
            // The query lets go of its statement before the transaction ends, here and ahead of
            // the commit below.
            query.clear();
            transaction.Rollback();
            return code;
        }
    }
    query.clear();
    if (!transaction.Commit())
        return SiteOperationSupport::FailureCode(db.lastError());
    return SiteOperationSupport::Success;
}

} // namespace tess
