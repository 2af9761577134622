#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>

class QSqlQuery;

namespace tess {

// One statement on the application connection with bound values, committed by itself: it runs
// in a transaction of its own when the driver grants one, and commits it (or rolls it back on
// a failure) before returning. When the caller already holds the connection's transaction (the
// driver then refuses a second one) the statement runs inside it, and the caller's commit or
// rollback decides. A read is committed too, so no transaction is left open behind it holding
// an old view of the tables.
class ApplicationStatement {
public:
    using Row = QVariantList;

    // The rows a query returns (none for any other statement). Throws TessalineError with the
    // database's message, or `TdmApplication::NotConnectedText` when the connection is closed.
    static QList<Row> Rows(QSqlDatabase db, const QString& sql, const QVariantList& values = {});
    // Hands each row of a query to `reader` as the query stands on it, without copying the rows
    // first: for long reads (the journal).
    static void ForEachRow(QSqlDatabase db, const QString& sql, const QVariantList& values,
                           const std::function<void(const QSqlQuery&)>& reader);
    // Runs a statement that returns no rows; the number of rows it changed.
    static int Execute(QSqlDatabase db, const QString& sql, const QVariantList& values = {});

private:
    static void Run(QSqlDatabase db, const QString& sql, const QVariantList& values,
                    const std::function<void(const QSqlQuery&)>& reader, int* changed);
};

} // namespace tess
