/*
 * Builds the SQL for zones, persons and head count, runs it through the shared Select helper, and
 * carries check marks over when the zone list is rebuilt. Statement builders return the text with
 * its values in the order of the marks, so the two must be changed together. ReadZones reports a
 * failure by its result, while ReadPersons and CountPresent throw. The person list and the count
 * share the same zone condition but not the same joins, so their totals may differ.
 */
#include "workstation/events/PresenceQueries.h"

#include "common/platform/ExceptionChain.h"
#include "common/texts/TextTranslation.h"
#include "workstation/sitedb/SiteOperationSupport.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tess {

namespace {

using Support = SiteOperationSupport;

// The persons' columns of the statements, in `Column` order.
const char* const kFields[] = {"NUMERO", "NOM", "PRENOM", "MATRICULE", "FAMILLE", "ZONE"};

// "<column> = ?" once per zone, joined by " OR ", each id appended to `values`.
QString ZoneCondition(const QString& column, const QList<qint32>& zoneIds, QVariantList& values) {
    QStringList clauses;
    for (qint32 id : zoneIds) {
        clauses << column + QStringLiteral(" = ?");
        values << id;
    }
    return clauses.join(QStringLiteral(" OR "));
}

// Ends a failed read by throwing; the table's name stands in when the driver left no message, so
// the error is not blank.
[[noreturn]] void Refused(const QSqlQuery& query, const char* table) {
    const QString message = query.lastError().text().trimmed();
    throw TessalineError(message.isEmpty() ? QString::fromLatin1(table) : message);
}

} // namespace

const QStringList PresenceQueries::Captions{
    QString::fromUtf8("N°"),     QStringLiteral("Nom"),     QString::fromUtf8("Prénom"),
    QStringLiteral("Matricule"), QStringLiteral("Famille"), QStringLiteral("Zone")};

const QString PresenceQueries::DesignedCountText =
    QString::fromUtf8("Les zones selectionnées contiennent 000000 personne(s)");

PresenceQueries::Statement PresenceQueries::ZonesStatement(const SiteOperator& op) {
    Statement statement;
    statement.text = QStringLiteral(
        "Select distinct APB_ID, APB_LIBELLE, APB_VALIDE FROM t_antipassback_apb as t1 ");
    // Compares two counts per zone: readers that pass both sector conditions, and all rows of the
    // zone. With three readers of which two pass, 2 = 3 fails and the zone is left out. A zone
    // without a reader still gives one row on the right, through the left join, so it cannot match
    // by 0 = 0. The outer join repeats a zone once per reader, which DISTINCT folds back.
    if (Support::IsFiltered(op)) {
        // The zone's readers inside the operator's sectors are all its readers.
        statement.text +=
            QStringLiteral(" left join lecteurs on (t1.apb_id = lecteurs.zone_apb) ") +
            QStringLiteral(" WHERE ") +
            QStringLiteral(" ( SELECT COUNT(*) FROM t_antipassback_apb as t2 ") +
            QStringLiteral(" left join lecteurs as l2  on (t2.apb_id = l2.zone_apb) ") +
            QStringLiteral(" WHERE t2.APB_ID = t1.APB_ID ") + QStringLiteral(" AND (") +
            Support::MeetsCondition(QStringLiteral("l2.SOCIETE")) + QStringLiteral(" ) ") +
            QStringLiteral(" AND (") + Support::InsideCondition(QStringLiteral("l2.SOCIETE")) +
            QStringLiteral(" ) ") + QStringLiteral(" ) =  ") +
            QStringLiteral(" (SELECT COUNT(*) FROM t_antipassback_apb as t3 left join lecteurs "
                           "as l3  on (t3.apb_id = l3.zone_apb) WHERE t3.apb_id = t1.APB_ID)");
        // Bound twice, since the meeting condition and the inside condition each take the mask.
        statement.values << Support::MaskValue(op.sectorMask) << Support::MaskValue(op.sectorMask);
    }
    statement.text += QStringLiteral(" ORDER BY APB_LIBELLE ASC");
    return statement;
}

bool PresenceQueries::ReadZones(QSqlDatabase& db, const SiteOperator& op,
                                QList<PresenceZone>& zones, QString& error) {
    const Statement statement = ZonesStatement(op);
    // Rows gather in a local list, so a read that fails half-way leaves the caller's zones as they
    // were.
    QList<PresenceZone> read;
    QSqlQuery query(db);
    const int code =
        Support::Select(query, statement.text, statement.values, [&read](const QSqlQuery& row) {
            read.append({row.value(0).toInt(), row.value(1).toString()});
            return true;
        });
    if (code != Support::Success) {
        error = query.lastError().text().trimmed();
        if (error.isEmpty())
            error = db.lastError().text().trimmed();
        return false;
    }
    zones = read;
    return true;
}

PresenceQueries::Statement PresenceQueries::PersonsStatement(const QList<qint32>& zoneIds) {
    Statement statement;
    // The aliases are what ReadPersons looks columns up by; renaming one would leave its cell
    // empty without an error. The inner joins drop a user who lacks any of the joined rows.
    statement.text =
        QStringLiteral("SELECT       t_utilisateurs_uti.numero      ") + QLatin1Char('\t') +
        QStringLiteral(" as numero, ") +
        QStringLiteral("             t_utilisateurs_uti.uti_libelle      as matricule, ") +
        QStringLiteral("             t_infos_utilisateurs_ifu.ifu_nom    as nom, ") +
        QStringLiteral("             t_infos_utilisateurs_ifu.ifu_prenom as prenom, ") +
        QStringLiteral("             t_familles_fam.fam_libelle          as famille, ") +
        QStringLiteral("             t_antipassback_apb.apb_libelle      as zone ") +
        QStringLiteral("FROM         t_utilisateurs_sup ") +
        QStringLiteral("INNER JOIN   t_utilisateurs_uti         ON t_utilisateurs_sup.uti_id = "
                       "t_utilisateurs_uti.numero ") +
        QStringLiteral("INNER JOIN   t_infos_utilisateurs_ifu   ON t_utilisateurs_sup.uti_id = "
                       "t_infos_utilisateurs_ifu.uti_id ") +
        QStringLiteral("INNER JOIN   t_antipassback_apb         ON t_utilisateurs_sup.apb_id = "
                       "t_antipassback_apb.apb_id ") +
        QStringLiteral("INNER JOIN   t_familles_fam             ON t_utilisateurs_uti.fam_id = "
                       "t_familles_fam.fam_id ") +
        QStringLiteral("WHERE ") +
        ZoneCondition(QStringLiteral("t_utilisateurs_sup.apb_id"), zoneIds, statement.values) +
        // The driver refuses a closing ';'.
        QStringLiteral(" ORDER BY     t_infos_utilisateurs_ifu.ifu_nom");
    return statement;
}

QList<QStringList> PresenceQueries::ReadPersons(QSqlDatabase& db, const Statement& statement) {
    QList<QStringList> rows;
    QSqlQuery query(db);
    const int code =
        Support::Select(query, statement.text, statement.values, [&rows](const QSqlQuery& row) {
            // Cells are found by name because the statement selects the registration before the
            // name, while the result follows `Column`. The lookup ignores case, so "NOM" finds the
            // alias `nom`; a column the statement lacks gives an empty text and keeps the row six
            // cells wide.
            const QSqlRecord record = row.record();
            QStringList cells;
            cells.reserve(ColumnCount);
            for (const char* field : kFields) {
                const int at = record.indexOf(QString::fromLatin1(field));
                cells << (at < 0 ? QString() : row.value(at).toString());
            }
            rows.append(cells);
            return true;
        });
    if (code != Support::Success)
        Refused(query, "T_UTILISATEURS_SUP");
    return rows;
}

PresenceQueries::Statement PresenceQueries::CountStatement(const QList<qint32>& zoneIds) {
    Statement statement;
    // Reads the supervision table alone; COUNT on `uti_id` passes over rows where it is null.
    statement.text = QStringLiteral("SELECT COUNT(uti_id) FROM t_utilisateurs_sup WHERE ") +
                     ZoneCondition(QStringLiteral("apb_id"), zoneIds, statement.values);
    return statement;
}

qint64 PresenceQueries::CountPresent(QSqlDatabase& db, const QList<qint32>& zoneIds) {
    const Statement statement = CountStatement(zoneIds);
    qint64 count = 0;
    QSqlQuery query(db);
    const int code =
        Support::Select(query, statement.text, statement.values, [&count](const QSqlQuery& row) {
            // COUNT is the name Firebird gives an aggregate without an alias, so adding an alias
            // to the statement would break this lookup. The aggregate has a single row, hence the
            // false.
            count = row.value(QStringLiteral("COUNT")).toLongLong();
            return false;
        });
    if (code != Support::Success)
        Refused(query, "T_UTILISATEURS_SUP");
    return count;
}

QString PresenceQueries::CountText(qint64 count) {
    // A blank between the words and the number, which the two texts lack.
    return TextTranslation::Localised(QString::fromUtf8(" Les zones selectionnées contiennent")) +
           QLatin1Char(' ') + QString::number(count) +
           TextTranslation::Localised(QStringLiteral(" personne(s)"));
}

QList<bool> PresenceQueries::KeptChecks(const QList<PresenceZone>& before,
                                        const QList<bool>& checked,
                                        const QList<PresenceZone>& now) {
    // Marks go by id through a set: zones 3 and 7 with only 7 checked, rebuilt as 7, 8, 3, give
    // true, false, false. A `checked` list shorter than `before` counts as unchecked for the rest.
    QSet<qint32> marked;
    for (qsizetype i = 0; i < before.size(); ++i)
        if (checked.value(i))
            marked.insert(before[i].id);
    QList<bool> checks;
    checks.reserve(now.size());
    for (const PresenceZone& zone : now)
        checks << marked.contains(zone.id);
    return checks;
}

} // namespace tess
