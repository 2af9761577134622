#pragma once

#include <QSqlDatabase>
#include <QStringList>
#include <utility>
#include <vector>

namespace tess::test {

// Every row of every table of a database as text, one line per row ("TABLE COLUMN=value|..."
// with the columns in their order and <null> for an empty value), and the current value of
// every sequence ("SEQUENCE NAME=value"); sorted, so that two states of one database compare
// line by line whatever order the engine returns rows in.
class SiteRowsSnapshot {
public:
    using Values = std::vector<std::pair<const char*, QString>>;

    static QStringList Take(const QSqlDatabase& db);

    static QString Null();
    // The line of a row of `table`, a table of the site schema: the given values, every other
    // column of the table empty.
    static QString Line(const char* table, const Values& values);
    // `lines` of `table` with `column=value` added at their end (a column added to the table).
    static QStringList WithColumn(const QStringList& lines, const QString& table,
                                  const QString& column, const QString& value);
    // `lines` of `table` with the value of `column` replaced.
    static QStringList WithValue(const QStringList& lines, const QString& table,
                                 const QString& column, const QString& value);
};

} // namespace tess::test
