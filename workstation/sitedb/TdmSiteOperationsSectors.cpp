// Named operations on sectors and anti-passback zones.
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

using Ops = SiteOperationSupport;

namespace {

// Reads the `NOMBRE` column of a count statement into `count`.
int CountRows(QSqlQuery& query, const QString& sql, qint32& count) {
    return Ops::Select(query, sql, {}, [&count](const QSqlQuery& row) {
        count = row.value(QStringLiteral("NOMBRE")).toInt();
        return false;
    });
}

// Fills `list` with the label and id columns of each row, in the statement's order.
int ReadTextObjects(QSqlQuery& query, const QString& sql, const QVariantList& values,
                    const QString& textColumn, const QString& idColumn, TextObjectList& list) {
    list.clear();
    return Ops::Select(query, sql, values, [&](const QSqlQuery& row) {
        list.append({row.value(textColumn).toString(), row.value(idColumn).toInt()});
        return true;
    });
}

} // namespace

int TdmSite::CountSectors(qint32& count) {
    return CountRows(querySite_, QStringLiteral("Select Count(*) AS NOMBRE From SECTEURS"), count);
}

int TdmSite::ListSectors(TextObjectList& list) {
    const SiteOperator op = SessionOperator();
    QStringList lines{QStringLiteral("SELECT LIBELLE, ID FROM SECTEURS ")};
    QVariantList values;
    if (Ops::IsFiltered(op)) {
        // Sector n is bit n - 1 of the mask; POWER gives a double, hence the cast.
        lines << QStringLiteral(" WHERE (BIN_AND(CAST(POWER(2,SECTEURS.ID-1) AS BIGINT),"
                                "CAST(? AS INTEGER)) != 0) ");
        values << Ops::MaskValue(op.sectorMask);
    }
    lines << QStringLiteral("ORDER BY ID");
    return ReadTextObjects(querySite_, Ops::Lines(lines), values, QStringLiteral("LIBELLE"),
                           QStringLiteral("ID"), list);
}

bool TdmSite::UpdateSector(qint32 id, const QString& label, qint32 validityIndex) {
    const QString letter = validityIndex == 0   ? QStringLiteral("O")
                           : validityIndex == 1 ? QStringLiteral("N")
                                                : QStringLiteral("E");
    int written = 0;
    const int code = Ops::Execute(
        querySite_,
        Ops::Lines({QStringLiteral("Update SECTEURS"), QStringLiteral("Set LIBELLE=?,VALIDE=?"),
                    QStringLiteral("Where ID=?")}),
        {label, letter, id}, &written);
    // The wizard names the sectors it has just created: a sector that is not there was not
    // written, and saying so keeps the wizard from going on as if it had been.
    return Ops::IsSuccess(code) && written > 0;
}

bool TdmSite::DeleteSector(qint32 id) {
    return Ops::IsSuccess(
        Ops::Execute(querySite_, QStringLiteral("DELETE FROM SECTEURS WHERE ID=?"), {id}));
}

int TdmSite::CountApbZones(qint32& count) {
    return CountRows(querySite_,
                     QStringLiteral("Select Count(*) AS NOMBRE From T_ANTIPASSBACK_APB "), count);
}

int TdmSite::ListApbZones(TextObjectList& list) {
    return ReadTextObjects(
        querySite_,
        QStringLiteral("SELECT APB_LIBELLE, APB_ID FROM T_ANTIPASSBACK_APB ORDER BY APB_ID "), {},
        QStringLiteral("APB_LIBELLE"), QStringLiteral("APB_ID"), list);
}

QString TdmSite::ApbZoneRowsStatement(const SiteOperator& op, QVariantList& values) {
    QStringList lines{QStringLiteral(
        "Select distinct APB_ID, APB_LIBELLE, APB_VALIDE FROM t_antipassback_apb as t1 ")};
    if (Ops::IsFiltered(op)) {
        // Listed when every reader of the zone lies within the operator's sectors: the readers
        // that pass are as many as the joined rows. A zone without readers gives one joined row
        // without reader, which never passes: operator 1 alone sees it.
        lines << QStringLiteral(" left join lecteurs on (t1.apb_id = lecteurs.zone_apb) ")
              << QStringLiteral(" WHERE ")
              << QStringLiteral(" ( SELECT COUNT(*) FROM t_antipassback_apb as t2 ")
              << QStringLiteral(" left join lecteurs as l2  on (t2.apb_id = l2.zone_apb) ")
              << QStringLiteral(" WHERE t2.APB_ID = t1.APB_ID ")
              << QStringLiteral(" AND (BIN_AND(l2.SOCIETE,CAST(? AS INTEGER)) != 0 ) ")
              << QStringLiteral(" AND (BIN_AND(l2.SOCIETE,BIN_NOT(CAST(? AS INTEGER))) = 0 ) ")
              << QStringLiteral(" ) =  ")
              << QStringLiteral(
                     " (SELECT COUNT(*) FROM t_antipassback_apb as t3 left join lecteurs"
                     " as l3  on (t3.apb_id = l3.zone_apb) WHERE t3.apb_id = t1.APB_ID)");
        values << Ops::MaskValue(op.sectorMask) << Ops::MaskValue(op.sectorMask);
    }
    return Ops::Lines(lines);
}

bool TdmSite::HasValidApbZone() {
    bool answer = false;
    bool readable = true;
    const int code = Ops::Select(
        querySite_, QStringLiteral("SELECT APB_VALIDE FROM T_ANTIPASSBACK_APB ORDER BY APB_ID"), {},
        [&](const QSqlQuery& row) {
            // Only an upper-case "N" as stored means "not valid"; "E" (excluded) counts as valid.
            // The column is CHAR(1): an empty letter reads back as one blank.
            const QString letter = Ops::TrimmedChar(row.value(QStringLiteral("APB_VALIDE")));
            if (letter.isEmpty()) {
                readable = false;
                return false;
            }
            if (letter.front() != QLatin1Char('N'))
                answer = true;
            return true;
        });
    return Ops::IsSuccess(code) && readable && answer;
}

bool TdmSite::DeleteApbZone(qint32 id) {
    return Ops::IsSuccess(Ops::Execute(
        querySite_, QStringLiteral("DELETE FROM T_ANTIPASSBACK_APB WHERE APB_ID=?"), {id}));
}

} // namespace tess
