#pragma once

// After a benchmark empties tables between its timed parts: each emptied table read whole,
// outside the timing. The engine collects a deleted row's old versions when a reader meets
// them, so without this the next timed part would meet and collect the benchmark's own
// emptying, which a user's work never finds, and its time would swing with how much of it the
// engine's own collector had done meanwhile. Each read ends its transaction at once (a select
// left open would hold back the collection of everything written after it).

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <initializer_list>

namespace tess::bench {

inline bool CollectEmptiedRows(QSqlDatabase& db, std::initializer_list<const char*> tables) {
    for (const char* table : tables) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))) ||
            !query.next()) {
            qWarning("%s", qPrintable(query.lastError().text()));
            return false;
        }
    }
    return true;
}

} // namespace tess::bench
