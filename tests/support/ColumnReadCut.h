#pragma once

#include <QSqlDatabase>
#include <QString>

namespace tess::test {

// A read of rows cut short mid-way on a real database: every read of `column` of `table` fails
// at the row where `condition` holds, once the rows before it were read, as a lost attachment
// or a server gone mid-read fails a fetch. The stored column, renamed TEST_<column>, is read
// through a computed column of its name that divides by zero at that row (`key` is a number
// column of the table, for a divisor of zero the engine cannot see before the row; `type` the
// column's type). A computed column cannot be written: a write of `column` that follows fails
// too. Empty, or what the database said.
QString CutColumnRead(QSqlDatabase db, const QString& table, const QString& column,
                      const QString& key, const QString& condition, const QString& type);
// The stored column read under its name again, as before `CutColumnRead`. Empty, or what the
// database said.
QString RestoreColumnRead(QSqlDatabase db, const QString& table, const QString& column);

} // namespace tess::test
