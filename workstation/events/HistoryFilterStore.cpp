/*
 * Stores and reads the wizard's filters in `T_HISTORIQUE_FIL`. Each public method builds its SQL
 * text and its list of bound values, takes the connection from `provider_` and hands them to
 * `Run`, which owns the transaction and the error message. Reads pass a callback that copies the
 * columns while the query is still alive; writes pass none. `FilterColumns` and `Values` share one
 * order, which ties each value to its column.
 */
#include "workstation/events/HistoryFilterStore.h"

#include "common/firebird/JoiningTransaction.h"

#include "workstation/sitedb/SiteOperationSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tess {

namespace {

// Insert and Update build their column lists from this array, so `Values` must follow the same
// order. A column added here needs a value there and one more mark in Insert, where the count 14
// is written out.
const char* const FilterColumns[] = {
    "FIL_CAT_VALID",       "FIL_CAT_SELECT",      "FIL_CAT_FILTRE",  "FIL_CAT_FILTRE_NUM",
    "FIL_CAT_FILTRE_NOM",  "FIL_COND_VALID",      "FIL_COND_SELECT", "FIL_COND_FILTRE",
    "FIL_COND_FILTRE_NUM", "FIL_COND_FILTRE_NOM", "FIL_EVT_VALID",   "FIL_EVT_NUM",
    "FIL_EVT_AUT_VALID",   "FIL_EVT_AUTRE"};

QString ErrorText(const QSqlError& error) {
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// The fourteen values in column order; flags as 0 and 1.
QVariantList Values(const THistoryFilter& f) {
    auto flag = [](bool b) { return QVariant(b ? 1 : 0); };
    return {flag(f.categoryValid), f.categoryKind,         f.categoryChoice,   f.categoryNumber,
            f.categoryText,        flag(f.conditionValid), f.conditionKind,    f.conditionChoice,
            f.conditionNumber,     f.conditionText,        flag(f.eventValid), f.eventCode,
            flag(f.refusalValid),  f.refusalDetail};
}

// A write that must change a row: an update of a filter deleted meanwhile changes none.
constexpr bool kRowExpected = true;

// One statement in a transaction of its own: prepared, values bound, run, then committed (a
// write) or ended; a failure rolls back and keeps the message. `read` sees the query's rows
// before the transaction ends; a write with `rowExpected` that changed no row fails.
bool Run(QSqlDatabase db, const QString& sql, const QVariantList& values, QString& error,
         const std::function<void(const QSqlQuery&)>& read = {}, bool rowExpected = false) {
    if (!db.isOpen()) {
        error = db.lastError().isValid() ? ErrorText(db.lastError())
                                         : QStringLiteral("site database not open");
        return false;
    }
    if (!db.transaction()) {
        error = ErrorText(db.lastError());
        return false;
    }
    // The query lives in an inner block so that it is destroyed, and its statement released,
    // before the commit or rollback. Its error has to be copied inside the block for the same
    // reason.
    bool ok = false;
    {
        QSqlQuery query(db);
        int changed = 0;
        // An empty `read` tests as false and selects the Execute path, the only one that is given
        // `changed`.
        const int code = read ? SiteOperationSupport::Select(query, sql, values,
                                                             [&](const QSqlQuery& row) {
                                                                 read(row);
                                                                 return true;
                                                             })
                              : SiteOperationSupport::Execute(query, sql, values, &changed);
        ok = SiteOperationSupport::IsSuccess(code);
        if (!ok) {
            error = ErrorText(query.lastError());
        } else if (rowExpected && changed == 0) {
            // The statement ran without error but touched nothing, so the database has no message
            // to offer and one is made here; the rollback below follows.
            ok = false;
            error = QStringLiteral("T_HISTORIQUE_FIL: no row changed");
        }
    }
    if (!ok) {
        db.rollback();
        return false;
    }
    QSqlError refusal;
    // A refused commit also counts as a failure, so after a write true means that the change was
    // committed.
    if (!JoiningTransaction::CommitConnection(db, &refusal)) {
        error = ErrorText(refusal);
        return false;
    }
    return true;
}

} // namespace

bool HistoryFilterStore::List(std::vector<Entry>& entries, QString& error) const {
    // Cleared first so that a reused vector keeps no old rows. On false it may still hold rows,
    // for example when the commit fails after the read.
    entries.clear();
    return Run(provider_(),
               QStringLiteral("SELECT FIL_ID, FIL_NOM, FIL_DATE_CREATION FROM T_HISTORIQUE_FIL "
                              "ORDER BY FIL_ID ASC"),
               {}, error, [&](const QSqlQuery& query) {
                   entries.push_back({query.value(0).toInt(), query.value(1).toString(),
                                      query.value(2).toDateTime()});
               });
}

bool HistoryFilterStore::Load(qint32 id, bool& found, THistoryFilter& filter, QString& name,
                              QString& error) const {
    // A missing row is no error: the call returns true and `found` stays false, so callers need to
    // test both.
    found = false;
    return Run(
        provider_(), QStringLiteral("SELECT * FROM T_HISTORIQUE_FIL WHERE FIL_ID = ?"), {id}, error,
        [&](const QSqlQuery& query) {
            found = true;
            // Columns are looked up by name, so `SELECT *` does not depend on their order in the
            // table. A NULL reads as 0 or as an empty text.
            auto integer = [&](const char* c) { return query.value(QLatin1String(c)).toInt(); };
            auto text = [&](const char* c) { return query.value(QLatin1String(c)).toString(); };
            // Any value other than 0 reads back as a set flag.
            auto flag = [&](const char* c) { return integer(c) != 0; };
            name = text("FIL_NOM");
            THistoryFilter f;
            f.categoryValid = flag("FIL_CAT_VALID");
            f.categoryKind = integer("FIL_CAT_SELECT");
            f.categoryChoice = integer("FIL_CAT_FILTRE");
            f.categoryNumber = integer("FIL_CAT_FILTRE_NUM");
            f.categoryText = text("FIL_CAT_FILTRE_NOM");
            f.conditionValid = flag("FIL_COND_VALID");
            f.conditionKind = integer("FIL_COND_SELECT");
            f.conditionChoice = integer("FIL_COND_FILTRE");
            f.conditionNumber = integer("FIL_COND_FILTRE_NUM");
            f.conditionText = text("FIL_COND_FILTRE_NOM");
            f.eventValid = flag("FIL_EVT_VALID");
            f.eventCode = integer("FIL_EVT_NUM");
            f.refusalValid = flag("FIL_EVT_AUT_VALID");
            f.refusalDetail = integer("FIL_EVT_AUTRE");
            filter = f;
        });
}

bool HistoryFilterStore::Insert(const QString& name, const THistoryFilter& filter,
                                QString& error) const {
    QString sql = QStringLiteral("INSERT INTO T_HISTORIQUE_FIL (FIL_NOM, FIL_DATE_CREATION");
    for (const char* column : FilterColumns)
        sql += QStringLiteral(", ") + QLatin1String(column);
    sql +=
        QStringLiteral(") VALUES (?, ?") + QStringLiteral(", ?").repeated(14) + QStringLiteral(")");
    // The present local time as a time stamp, to the second as the workstation's text gave it.
    const QDateTime now = QDateTime::currentDateTime();
    // Milliseconds are dropped: 14:03:27.845 is bound as 14:03:27. Name and time come first
    // because their two columns open the list, ahead of the fourteen.
    QVariantList values{name, QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(),
                                                          now.time().second()))};
    values += Values(filter);
    return Run(provider_(), sql, values, error);
}

bool HistoryFilterStore::Update(qint32 id, const QString& name, const THistoryFilter& filter,
                                QString& error) const {
    QString sql = QStringLiteral("UPDATE T_HISTORIQUE_FIL SET FIL_NOM = ?");
    for (const char* column : FilterColumns)
        sql += QStringLiteral(", ") + QLatin1String(column) + QStringLiteral(" = ?");
    sql += QStringLiteral(" WHERE FIL_ID = ?");
    QVariantList values{name};
    values += Values(filter);
    // The id goes last because its mark stands in the WHERE clause, after the name and the
    // fourteen columns: sixteen values for sixteen marks.
    values << id;
    return Run(provider_(), sql, values, error, {}, kRowExpected);
}

bool HistoryFilterStore::Delete(qint32 id, QString& error) const {
    // No changed row is demanded here, so deleting an id that is already gone still returns true.
    return Run(provider_(), QStringLiteral("DELETE FROM T_HISTORIQUE_FIL WHERE FIL_ID = ?"), {id},
               error);
}

} // namespace tess
