/*
 * Swaps a stored column for a computed one that fails at a chosen row, and swaps it back, with
 * `Run` stopping at the first statement that fails and returning it with the database's message.
 */
#include "tests/support/ColumnReadCut.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace tess::test {

namespace {

QString Run(QSqlDatabase db, const QStringList& statements) {
    for (const QString& sql : statements) {
        QSqlQuery query(db);
        if (!query.exec(sql))
            return sql + QStringLiteral(": ") + query.lastError().text();
    }
    return QString();
}

} // namespace

QString CutColumnRead(QSqlDatabase db, const QString& table, const QString& column,
                      const QString& key, const QString& condition, const QString& type) {
    // The rename comes first to free the name. With condition "ID = 3" and key "ID", row 3
    // evaluates 1 / (3 - 3) and fails, while the other rows return TEST_<column>.
    return Run(db, {QStringLiteral("ALTER TABLE %1 ALTER %2 TO TEST_%2").arg(table, column),
                    QStringLiteral("ALTER TABLE %1 ADD %2 COMPUTED BY (IIF(%3, CAST(1 / (%4 - "
                                   "%4) AS %5), TEST_%2))")
                        .arg(table, column, condition, key, type)});
}

QString RestoreColumnRead(QSqlDatabase db, const QString& table, const QString& column) {
    // The computed column goes first: it depends on TEST_<column> and holds the name that the
    // rename needs.
    return Run(db, {QStringLiteral("ALTER TABLE %1 DROP %2").arg(table, column),
                    QStringLiteral("ALTER TABLE %1 ALTER TEST_%2 TO %2").arg(table, column)});
}

} // namespace tess::test
