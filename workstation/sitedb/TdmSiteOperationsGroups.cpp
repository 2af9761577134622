// Named operations of the site database module on reader groups, output groups and lift
// groups.
#include "workstation/sitedb/SiteOperationSteps.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

namespace {

using Support = SiteOperationSupport;

} // namespace

// ------------------------------------------------------------------ reader groups

bool TdmSite::CountReaderGroups(qint32& count) {
    return Support::IsSuccess(SiteOperationSteps::ReadCount(
        querySite_, QStringLiteral("Select Count(*) AS NOMBRE FROM T_GRP_LECTEURS_GRL "), count));
}

QString TdmSite::ReaderGroupRowsStatement(const SiteOperator& op, QVariantList& values) {
    // From the member rows: a group without any member row is never listed.
    if (!Support::IsFiltered(op))
        return Support::Lines(
            {QStringLiteral(
                 "SELECT distinct t_grp_lecteurs_grl.grl_id, t_grp_lecteurs_grl.grl_libelle,"
                 "t_grp_lecteurs_grl.GRL_VALIDE FROM TJ_GRL_LEC as tj1"),
             QStringLiteral(
                 " LEFT JOIN t_grp_lecteurs_grl on (t_grp_lecteurs_grl.grl_id = tj1.grl_id)"),
             QStringLiteral(" LEFT JOIN lecteurs on (lecteurs.num_lect = tj1.num_lect) ")});
    // Listed when every member reader lies within the operator's sectors: the members that pass
    // are as many as the members. A member whose reader is gone never passes. The members are
    // counted in one pass grouped by group: two counts per member row, correlated, took tens of
    // seconds on a full site, as the member table has no index on its group.
    values << Support::MaskValue(op.sectorMask) << Support::MaskValue(op.sectorMask);
    return Support::Lines(
        {QStringLiteral("SELECT g.GRL_ID, g.GRL_LIBELLE, g.GRL_VALIDE FROM T_GRP_LECTEURS_GRL g"),
         QStringLiteral(" JOIN (SELECT m.GRL_ID AS GROUPE, COUNT(*) AS MEMBRES,"),
         QStringLiteral("  SUM(CASE WHEN BIN_AND(l.SOCIETE,CAST(? AS INTEGER)) != 0"),
         QStringLiteral("   AND BIN_AND(l.SOCIETE,BIN_NOT(CAST(? AS INTEGER))) = 0"),
         QStringLiteral("   THEN 1 ELSE 0 END) AS DEDANS"),
         QStringLiteral("  FROM TJ_GRL_LEC m LEFT JOIN LECTEURS l ON (l.NUM_LECT = m.NUM_LECT)"),
         QStringLiteral("  GROUP BY m.GRL_ID) s ON (s.GROUPE = g.GRL_ID)"),
         QStringLiteral(" WHERE s.MEMBRES = s.DEDANS ")});
}

bool TdmSite::ListReaderGroups(TextObjectList& list) {
    QVariantList values;
    const QString sql =
        ReaderGroupRowsStatement(SessionOperator(), values) + QStringLiteral("\n ORDER BY GRL_ID ");
    return Support::IsSuccess(SiteOperationSteps::FillList(
        querySite_, sql, values, QStringLiteral("GRL_LIBELLE"), QStringLiteral("GRL_ID"), list));
}

bool TdmSite::DeleteReaderGroup(qint32 id) {
    return Support::IsSuccess(SiteOperationSteps::RunInOneTransaction(
        connexionSite_, querySite_,
        {{QStringLiteral("DELETE FROM TJ_GRL_LEC WHERE GRL_ID=?"), {id}},
         {QStringLiteral("DELETE FROM T_GRP_LECTEURS_GRL WHERE GRL_ID=?"), {id}}}));
}

bool TdmSite::DeleteReaderGroupMembers(qint32 id) {
    return Support::IsSuccess(Support::Execute(
        querySite_, QStringLiteral("DELETE FROM TJ_GRL_LEC WHERE GRL_ID=?"), {id}));
}

// ------------------------------------------------------------------ output groups

bool TdmSite::CountOutputGroups(qint32& count) {
    return Support::IsSuccess(SiteOperationSteps::ReadCount(
        querySite_, QStringLiteral("Select Count(*) AS NOMBRE From T_GRP_SORTIES_GRS"), count));
}

bool TdmSite::ListOutputGroups(TextObjectList& list) {
    // Output groups have no sectors.
    return Support::IsSuccess(SiteOperationSteps::FillList(
        querySite_,
        QStringLiteral("SELECT GRS_LIBELLE, GRS_ID FROM T_GRP_SORTIES_GRS ORDER BY GRS_ID"), {},
        QStringLiteral("GRS_LIBELLE"), QStringLiteral("GRS_ID"), list));
}

bool TdmSite::DeleteOutputGroup(qint32 id) {
    return Support::IsSuccess(SiteOperationSteps::RunInOneTransaction(
        connexionSite_, querySite_,
        {{QStringLiteral("DELETE FROM TJ_GRS_VXM WHERE GRS_ID=?"), {id}},
         {QStringLiteral("DELETE FROM T_GRP_SORTIES_GRS WHERE GRS_ID=?"), {id}}}));
}

bool TdmSite::DeleteOutputGroupMembers(qint32 id) {
    return Support::IsSuccess(Support::Execute(
        querySite_, QStringLiteral("DELETE FROM TJ_GRS_VXM WHERE GRS_ID=?"), {id}));
}

// ------------------------------------------------------------------ lift groups

bool TdmSite::CountLiftGroups(qint32& count) {
    return Support::IsSuccess(SiteOperationSteps::ReadCount(
        querySite_, QStringLiteral("Select Count(*) AS NOMBRE From T_GRP_ASCENSEURS_GRA"), count));
}

bool TdmSite::ListLiftGroups(TextObjectList& list) {
    const SiteOperator op = SessionOperator();
    // One line; a lift car's reader need only meet the operator's sectors.
    QString line = QStringLiteral(
        "\tSELECT distinct T_GRP_ASCENSEURS_GRA.gra_id, T_GRP_ASCENSEURS_GRA.GRA_LIBELLE,"
        "T_GRP_ASCENSEURS_GRA.GRA_VALIDE FROM TJ_GRA_LEC as tj1"
        " LEFT JOIN T_GRP_ASCENSEURS_GRA on (T_GRP_ASCENSEURS_GRA.gra_id = tj1.gra_id)"
        " LEFT JOIN lecteurs on (lecteurs.num_lect = tj1.LEC_ID) ");
    QVariantList values;
    if (Support::IsFiltered(op)) {
        line += QStringLiteral(
            " WHERE("
            " SELECT COUNT(*) FROM TJ_GRA_LEC as tj2"
            " LEFT JOIN lecteurs on (lecteurs.num_lect = tj2.LEC_ID) "
            " WHERE (BIN_AND(lecteurs.SOCIETE,CAST(? AS INTEGER)) != 0) "
            "  AND tj2.gra_id = tj1.gra_id ) =  "
            "  (SELECT COUNT(*) FROM TJ_GRA_LEC as tj3 WHERE tj3.gra_id = tj1.gra_id) ");
        values << Support::MaskValue(op.sectorMask);
    }
    return Support::IsSuccess(SiteOperationSteps::FillList(
        querySite_, Support::Lines({line, QStringLiteral(" ORDER BY GRA_ID")}), values,
        QStringLiteral("GRA_LIBELLE"), QStringLiteral("GRA_ID"), list));
}

bool TdmSite::DeleteLiftGroup(qint32 id) {
    return Support::IsSuccess(SiteOperationSteps::RunInOneTransaction(
        connexionSite_, querySite_,
        {{QStringLiteral("DELETE FROM TJ_GRA_LEC WHERE GRA_ID=?"), {id}},
         {QStringLiteral("DELETE FROM T_GRP_ASCENSEURS_GRA WHERE GRA_ID=?"), {id}}}));
}

bool TdmSite::DeleteLiftGroupMembers(qint32 id) {
    return Support::IsSuccess(Support::Execute(
        querySite_, QStringLiteral("DELETE FROM TJ_GRA_LEC WHERE GRA_ID=?"), {id}));
}

} // namespace tess
