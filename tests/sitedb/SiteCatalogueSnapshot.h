#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace tess::test {

// Firebird's catalogue of a site database as text, one line per table column, key, view,
// procedure, trigger (with its body), sequence, index column and domain, without the names the
// engine makes up (RDB$..., INTEG_...), so that two databases built by different paths compare line
// by line.
class SiteCatalogueSnapshot {
public:
    static QStringList Take(const QSqlDatabase& db);
    // The catalogue of a new site database (French), made once per test program.
    static const QStringList& NewDatabase();
    // The lines that do not mention any of `objects`.
    static QStringList Without(const QStringList& lines, const QStringList& objects);
    // The lines that mention one of `objects`.
    static QStringList Only(const QStringList& lines, const QStringList& objects);
    // The line of one column.
    static QStringList Column(const QStringList& lines, const QString& table,
                              const QString& column);
};

} // namespace tess::test
