#include "workstation/sitedb/SiteOperationSupport.h"

#include "common/firebird/JoiningTransaction.h"
#include "common/firebird/QueryRows.h"

#include <QSqlDriver>

namespace tess {

int SiteOperationSupport::FailureCode(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // A database error without a code of its own (or with 0, which would read as success)
    // still has to be reported as a failure.
    return ok && code != Success ? code : OtherFailure;
}

namespace {

bool Prepare(QSqlQuery& query, const QString& sql, const QVariantList& values) {
    query.clear();
    // Without an open site there is nothing to prepare on: the other failure, not a driver's.
    if (!query.driver() || !query.driver()->isOpen())
        return false;
    if (!query.prepare(sql))
        return false;
    for (const QVariant& value : values)
        query.addBindValue(value);
    return true;
}

} // namespace

int SiteOperationSupport::Execute(QSqlQuery& query, const QString& sql, const QVariantList& values,
                                  int* rowsAffected) {
    // Without the caller's transaction the statement runs in one of its own, whose commit is
    // checked: the driver's own commit of a lone statement passes a refusal over in silence.
    // The driver refuses a second transaction: a refusal means the caller's one runs. (The
    // query's driver is its connection's own.)
    QSqlDriver* driver = const_cast<QSqlDriver*>(query.driver());
    const bool own = driver && driver->isOpen() && driver->beginTransaction();
    int code = Success;
    if (!Prepare(query, sql, values) || !query.exec())
        code = FailureCode(query.lastError());
    // The count is gone once the statement is finished.
    int written = code == Success ? query.numRowsAffected() : -1;
    query.finish();
    if (own) {
        QSqlError refusal;
        if (code != Success) {
            driver->rollbackTransaction();
        } else if (!JoiningTransaction::CommitConnection(query, &refusal)) {
            code = FailureCode(refusal);
            written = -1;
        }
    }
    if (rowsAffected)
        *rowsAffected = written;
    return code;
}

int SiteOperationSupport::Select(QSqlQuery& query, const QString& sql, const QVariantList& values,
                                 const RowReader& reader) {
    query.setForwardOnly(true);
    int code = Success;
    if (!Prepare(query, sql, values) || !query.exec()) {
        code = FailureCode(query.lastError());
    } else {
        if (!QueryRows::Read(query, [&] { return reader(query); }))
            code = FailureCode(query.lastError());
    }
    // The driver ends a select's own transaction only when its query is prepared again or
    // dropped: left open, that snapshot would hold back the engine's garbage collection for as
    // long as the query stays unused (a whole import run, whose writes then walk ever more
    // deleted row versions).
    query.clear();
    return code;
}

int SiteOperationSupport::RunCreationProcedure(QSqlDatabase& db, const QString& procedure,
                                               qint32 highest, const QString& label,
                                               qint32 noneFree, qint32& id,
                                               const CreationStep& alongside) {
    if (!db.isOpen())
        return OtherFailure;
    // Inside a caller's transaction (a record written as a whole) the creation is a savepoint
    // of it: the number is kept or given back with the caller's other rows.
    JoiningTransaction transaction(db, "TESS_CREATION");
    if (!transaction.IsActive())
        return FailureCode(db.lastError());

    int code = Success;
    bool created = false;
    {
        QSqlQuery call(db);
        call.setForwardOnly(true);
        if (!Prepare(call, QStringLiteral("EXECUTE PROCEDURE %1(?, ?)").arg(procedure),
                     {highest, label.left(LabelLength)}) ||
            !call.exec()) {
            code = FailureCode(call.lastError());
        } else if (!call.next()) {
            code = call.lastError().isValid() ? FailureCode(call.lastError()) : OtherFailure;
        } else {
            bool ok = false;
            const qint32 given = call.value(0).toInt(&ok);
            if (!ok) {
                code = OtherFailure;
            } else {
                id = given;
                created = given != noneFree;
            }
        }
        call.finish();
    }

    if (code == Success && created && alongside)
        code = alongside(id);

    if (code == Success && created) {
        if (!transaction.Commit())
            code = FailureCode(transaction.CommitError());
    } else {
        // Nothing was inserted, or the call failed: nothing of it may stay.
        transaction.Rollback();
    }
    return code;
}

QString SiteOperationSupport::MeetsCondition(const QString& rowMask) {
    return QStringLiteral("BIN_AND(%1, CAST(? AS INTEGER)) <> 0").arg(rowMask);
}

QString SiteOperationSupport::InsideCondition(const QString& rowMask) {
    return QStringLiteral("BIN_AND(%1, BIN_NOT(CAST(? AS INTEGER))) = 0").arg(rowMask);
}

QString SiteOperationSupport::TrimmedChar(const QVariant& value) {
    QString text = value.toString();
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    return text;
}

} // namespace tess
