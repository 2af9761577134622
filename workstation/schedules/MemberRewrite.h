#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace tess {

// Replaces the member rows of one schedule or holiday group: `deleteSql` with `key`, then
// `insertSql` once per row of `rows`, all values bound, in one transaction on `db` (joined when
// `db` already holds one; its owner then rolls back). The first refused statement rolls the
// whole rewrite back: nothing is inserted after a refused delete, and the stored rows stay as
// the controllers have them. False then.
bool RewriteMembers(QSqlDatabase db, const QString& deleteSql, const QVariantList& key,
                    const QString& insertSql, const QList<QVariantList>& rows);

} // namespace tess
