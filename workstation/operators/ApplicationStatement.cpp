#include "workstation/operators/ApplicationStatement.h"

#include "common/platform/ExceptionChain.h"
#include "workstation/core/TdmApplication.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tess {

QList<ApplicationStatement::Row> ApplicationStatement::Rows(QSqlDatabase db, const QString& sql,
                                                            const QVariantList& values) {
    return Run(db, sql, values, nullptr);
}

int ApplicationStatement::Execute(QSqlDatabase db, const QString& sql, const QVariantList& values) {
    int changed = 0;
    Run(db, sql, values, &changed);
    return changed;
}

QList<ApplicationStatement::Row> ApplicationStatement::Run(QSqlDatabase db, const QString& sql,
                                                           const QVariantList& values,
                                                           int* changed) {
    if (!db.isOpen())
        throw TessalineError(TdmApplication::NotConnectedText);
    const bool ownTransaction = db.transaction();
    QList<Row> rows;
    bool ok = false;
    QString error;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        ok = query.prepare(sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        ok = ok && query.exec();
        if (ok && query.isSelect()) {
            while (query.next()) {
                Row row;
                const int columns = query.record().count();
                for (int column = 0; column < columns; ++column)
                    row.append(query.value(column));
                rows.append(row);
            }
        }
        if (ok && changed)
            *changed = query.numRowsAffected();
        if (!ok)
            error = query.lastError().text();
        // The statement is closed before its transaction ends.
        query.finish();
    }
    if (ownTransaction) {
        if (!ok) {
            db.rollback();
        } else if (!db.commit()) {
            ok = false;
            error = db.lastError().text();
            db.rollback();
        }
    }
    if (!ok)
        throw TessalineError(error.isEmpty() ? db.lastError().text() : error);
    return rows;
}

} // namespace tess
