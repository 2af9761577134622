#pragma once

#include "workstation/core/TdmApplication.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace tess {

// Steps that many named operations of the site database module repeat, built on
// SiteOperationSupport: reading a count, filling a list of labels with ids, and running the
// statements of a deletion in one transaction. Each returns a code of SiteOperationSupport.
class SiteOperationSteps {
public:
    struct Statement {
        QString sql;
        QVariantList values;
    };

    // The first row's column `NOMBRE` into `count`.
    static int ReadCount(QSqlQuery& query, const QString& sql, qint32& count,
                         const QVariantList& values = {});
    // Empties `list`, then adds one entry per row in the statement's order: the text of
    // `textColumn` with the integer of `objectColumn`. The rows read before a failure stay.
    static int FillList(QSqlQuery& query, const QString& sql, const QVariantList& values,
                        const QString& textColumn, const QString& objectColumn,
                        TextObjectList& list);
    // Runs the statements in order in one transaction of `db`, prepared on `query`: committed
    // when every one succeeded, rolled back at the first failure, so that a row and what
    // belongs to it go together or stay together. Inside a transaction the caller already holds
    // on `db` they are a savepoint of it.
    static int RunInOneTransaction(QSqlDatabase& db, QSqlQuery& query,
                                   const QList<Statement>& statements);
};

} // namespace tess
