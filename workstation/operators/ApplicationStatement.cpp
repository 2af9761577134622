/*
 * Three public forms share Run, which starts a transaction if it can, prepares, binds and
 * executes, then commits or rolls back. The reader and the counter pointer choose what Run
 * collects, and either may be null. Failures of the statement or its commit gather in one flag and
 * one message, thrown once the transaction has been dealt with.
 */
#include "workstation/operators/ApplicationStatement.h"
#include "common/firebird/JoiningTransaction.h"

#include "common/firebird/QueryRows.h"
#include "common/platform/ExceptionChain.h"
#include "workstation/core/TdmApplication.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tess {

QList<ApplicationStatement::Row> ApplicationStatement::Rows(QSqlDatabase db, const QString& sql,
                                                            const QVariantList& values) {
    QList<Row> rows;
    Run(
        db, sql, values,
        [&rows](const QSqlQuery& query) {
            Row row;
            const int columns = query.record().count();
            for (int column = 0; column < columns; ++column)
                row.append(query.value(column));
            rows.append(row);
        },
        nullptr);
    return rows;
}

void ApplicationStatement::ForEachRow(QSqlDatabase db, const QString& sql,
                                      const QVariantList& values,
                                      const std::function<void(const QSqlQuery&)>& reader) {
    Run(db, sql, values, reader, nullptr);
}

int ApplicationStatement::Execute(QSqlDatabase db, const QString& sql, const QVariantList& values) {
    int changed = 0;
    Run(db, sql, values, nullptr, &changed);
    return changed;
}

void ApplicationStatement::Run(QSqlDatabase db, const QString& sql, const QVariantList& values,
                               const std::function<void(const QSqlQuery&)>& reader, int* changed) {
    if (!db.isOpen())
        throw TessalineError(TdmApplication::NotConnectedText);
    // When this is false, Run neither commits nor rolls back, even if the statement fails; the
    // exception tells the caller.
    const bool ownTransaction = db.transaction();
    bool ok = false;
    QString error;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        ok = query.prepare(sql);
        // Values bind by position, so their order must match the placeholders. After a failed
        // prepare the loop still runs, but the short circuit below skips exec.
        for (const QVariant& value : values)
            query.addBindValue(value);
        ok = ok && query.exec();
        if (ok && query.isSelect() && reader) {
            // A fetch that failed ends the rows early: the read did not complete.
            if (!QueryRows::Read(query, [&] { reader(query); })) {
                ok = false;
                error = query.lastError().text();
            }
        }
        // Qt reports -1 when the driver cannot tell the number of rows.
        if (ok && changed)
            *changed = query.numRowsAffected();
        // The text is taken before finish and rollback can disturb it, and a fetch error noted
        // above is kept.
        if (!ok && error.isEmpty())
            error = query.lastError().text();
        // The statement is closed before its transaction ends.
        query.finish();
    }
    if (ownTransaction) {
        if (!ok) {
            db.rollback();
        } else if (QSqlError refusal; !JoiningTransaction::CommitConnection(db, &refusal)) {
            // A refused commit turns a statement that ran into a failure, so the caller gets an
            // exception instead of rows or a count.
            ok = false;
            error = refusal.text();
        }
    }
    if (!ok)
        throw TessalineError(error.isEmpty() ? db.lastError().text() : error);
}

} // namespace tess
