#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace tess::test {

// Firebird's catalogue of a site database as text, one line per table column, key, view,
// procedure, trigger (with its body), sequence and domain, without the names the engine makes
// up (RDB$..., INTEG_...), so that two databases built by different paths compare line by line.
class SiteCatalogueSnapshot {
public:
    static QStringList Take(const QSqlDatabase& db);
    // The lines that do not mention any of `objects`.
    static QStringList Without(const QStringList& lines, const QStringList& objects);
};

} // namespace tess::test
