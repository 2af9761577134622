/*
 * Reads the output rows of kind '2', checks edited cells and writes back the rows that changed.
 * `Write` starts with its own `Read`, so the comparison is made against what the database holds at
 * that moment and not against what the caller loaded earlier. It does not call `ValidLabel` or
 * `ValidDelay`; the caller runs those on the cell texts beforehand.
 */
#include "workstation/access/ModuleOutputs.h"
#include "common/firebird/JoiningTransaction.h"

#include "common/TextHelpers.h"
#include "workstation/sitedb/SiteOperationSupport.h"

#include <QHash>
#include <QSqlQuery>

namespace tess {

// A NULL schedule equals only another NULL, so NULL against 0 is a difference. The delay is
// compared as text: "5" and "05" differ and the row is written again, though the number is the
// same.
bool ModuleOutput::SameValues(const ModuleOutput& stored) const {
    const bool sameSchedule = schedule.isNull() || stored.schedule.isNull()
                                  ? schedule.isNull() == stored.schedule.isNull()
                                  : schedule.toInt() == stored.schedule.toInt();
    return label == stored.label && delay == stored.delay && sameSchedule;
}

bool ModuleOutputs::ValidLabel(const QString& text) {
    return !text.isEmpty() && text.size() <= LabelLength && IsAsciiText(text);
}

// Blanks around the number are accepted, but blank text alone is refused because `toInt` finds no
// number in it. "240" passes, "241" and "-1" do not.
bool ModuleOutputs::ValidDelay(const QString& text) {
    bool number = false;
    const int value = text.trimmed().toInt(&number);
    return number && value >= 0 && value <= LongestDelay;
}

bool ModuleOutputs::Read(QSqlDatabase& db, QList<ModuleOutput>& outputs) {
    QList<ModuleOutput> rows;
    QSqlQuery query(db);
    const int code = SiteOperationSupport::Select(
        query,
        QStringLiteral("SELECT NUM_SORT, LIBELLE, TEMPO, HORL_AUTO FROM T_SORTIES_VXM "
                       "WHERE REF = ? ORDER BY NUM_SORT"),
        {QStringLiteral("2")}, [&rows](const QSqlQuery& row) {
            ModuleOutput output;
            output.number = row.value(0).toInt();
            output.label = row.value(1).toString();
            output.delay = row.value(2).isNull() ? QString() : row.value(2).toString();
            output.schedule = row.value(3).isNull() ? QVariant() : QVariant(row.value(3).toInt());
            rows.append(output);
            return true;
        });
    if (!SiteOperationSupport::IsSuccess(code))
        return false;
    // Assigned only after a successful select, so a failed read leaves the caller's list
    // untouched.
    outputs = rows;
    return true;
}

bool ModuleOutputs::Write(QSqlDatabase& db, const QList<ModuleOutput>& outputs, int& written) {
    written = 0;
    QList<ModuleOutput> stored;
    if (!Read(db, stored))
        return false;
    QHash<qint32, qsizetype> byNumber;
    for (qsizetype i = 0; i < stored.size(); ++i)
        byNumber.insert(stored[i].number, i);

    // When no transaction can be begun here, `own` is false and this method neither commits nor
    // rolls back: the outcome then belongs to whoever holds the transaction.
    const bool own = db.transaction();
    bool ok = true;
    {
        // The query lives in this inner block so that it is destroyed before the commit or the
        // rollback.
        QSqlQuery query(db);
        for (const ModuleOutput& output : outputs) {
            const auto found = byNumber.constFind(output.number);
            if (found == byNumber.constEnd() || output.SameValues(stored[*found]))
                continue;
            int rows = 0;
            // A blank delay and a NULL schedule are both written as 0. An untouched row keeps its
            // NULLs, but changing only its label turns them into 0.
            const int code = SiteOperationSupport::Execute(
                query,
                QStringLiteral("UPDATE T_SORTIES_VXM SET LIBELLE = ?, TEMPO = ?, HORL_AUTO = ? "
                               "WHERE NUM_SORT = ?"),
                {output.label, output.delay.trimmed().toInt(),
                 output.schedule.isNull() ? QVariant(0) : QVariant(output.schedule.toInt()),
                 output.number},
                &rows);
            // An update that touches no row, or more than one, fails the whole write just as a
            // database error does.
            if (!SiteOperationSupport::IsSuccess(code) || rows != 1) {
                ok = false;
                break;
            }
            ++written;
        }
    }
    if (!own)
        return ok;
    if (ok && JoiningTransaction::CommitConnection(db))
        return true;
    // Reached after a refused row and also after a failed commit; the count goes back to 0 because
    // none of the updates remain.
    db.rollback();
    written = 0;
    return false;
}

} // namespace tess
