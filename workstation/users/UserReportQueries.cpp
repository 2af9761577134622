/*
 * Builds the SQL and bound values of the user reports without touching the database. Each
 * statement carries its values in the order of its question marks, so text and value must be added
 * together. For a filtered operator, a sector mask limits the list and the sheet to users who
 * share a sector with him. UserReportData reads the user columns by position, which makes the
 * order of the select lists part of the contract.
 */
#include "workstation/users/UserReportQueries.h"

#include "workstation/sitedb/SiteOperationSupport.h"

namespace tess {

namespace {

using Support = SiteOperationSupport;

// The left joins keep users who have no personal data row or no family. The trailing blank
// separates the text from the WHERE that may follow.
const char kListSelect[] =
    "SELECT t_utilisateurs_uti.numero, t_infos_utilisateurs_ifu.ifu_nom, "
    "t_infos_utilisateurs_ifu.ifu_prenom, t_utilisateurs_uti.uti_libelle, "
    "t_familles_fam.fam_libelle, t_utilisateurs_uti.uti_statut FROM t_utilisateurs_uti "
    "LEFT JOIN t_infos_utilisateurs_ifu ON t_utilisateurs_uti.numero = "
    "t_infos_utilisateurs_ifu.uti_id LEFT JOIN t_familles_fam ON t_utilisateurs_uti.fam_id = "
    "t_familles_fam.fam_id ";

// New columns belong at the end, since an insertion would shift the positions read by ReadSheet.
// Several labels share a column name, such as hru_libelle, so position is what tells them apart.
// The user table is joined to itself as t2 to get the companion's label. Schedule codes are offset
// by 100: code 107 joins the schedule with id 7, while code 2 looks for id -98.
const char kSheetSelect[] =
    "SELECT t1.numero, t1.uti_libelle, t1.uti_statut, t1.date_valide, t1.date_expire, "
    "t1.uti_rest_horaire, t1.uti_lecteurs, t1.grl_principal, t1.grl_additionnel, "
    "t1.uti_ascenseurs, t1.gra_id, t1.uti_statut_crise, t1.uti_rest_horaire_crise, "
    "t1.uti_lecteurs_crise, t1.grl_principal_crise, t1.grl_additionnel_crise, "
    "t1.uti_ascenseurs_crise, t1.gra_id_crise, t1.badg_code, t1.bdg_numero1, t1.bdg_numero2, "
    "t1.bdg_numero3, t1.bdg_type1, t1.bdg_type2, t1.bdg_type3, t1.bdg_statut1, t1.bdg_statut2, "
    "t1.bdg_statut3, t1.bdg_detail, t1.uti_societe, t1.antipasb, t2.uti_libelle AS accompagne, "
    "ifu_nom, ifu_prenom, ifu_photo, ifu_libre1, ifu_libre2, ifu_libre3, ifu_libre4, "
    "ifu_libre5, t_familles_fam.fam_libelle, th1.hru_libelle, th2.hru_libelle, "
    "tgl1.grl_libelle, tgl2.grl_libelle, tglc1.grl_libelle, tglc2.grl_libelle, "
    "tga.gra_libelle, tgac.gra_libelle "
    "FROM t_utilisateurs_uti as t1 "
    "LEFT JOIN t_infos_utilisateurs_ifu ON t1.numero = t_infos_utilisateurs_ifu.uti_id "
    "LEFT JOIN t_familles_fam ON t1.fam_id = t_familles_fam.fam_id "
    "LEFT JOIN t_utilisateurs_uti as t2 ON t1.accompagne = t2.numero "
    "LEFT JOIN t_horaires_utilisateurs_hru as th1 ON (t1.uti_rest_horaire - 100) = th1.hru_id "
    "LEFT JOIN t_horaires_utilisateurs_hru as th2 "
    "ON (t1.uti_rest_horaire_crise - 100) = th2.hru_id "
    "LEFT JOIN t_grp_lecteurs_grl as tgl1 ON t1.grl_principal = tgl1.grl_id "
    "LEFT JOIN t_grp_lecteurs_grl as tgl2 ON t1.grl_additionnel = tgl2.grl_id "
    "LEFT JOIN t_grp_lecteurs_grl as tglc1 ON t1.grl_principal_crise = tglc1.grl_id "
    "LEFT JOIN t_grp_lecteurs_grl as tglc2 ON t1.grl_additionnel_crise = tglc2.grl_id "
    "LEFT JOIN t_grp_ascenseurs_gra as tga ON t1.gra_id = tga.gra_id "
    "LEFT JOIN t_grp_ascenseurs_gra as tgac ON t1.gra_id_crise = tgac.gra_id ";

} // namespace

ReportStatement BuildListReportQuery(const UserListSettings& settings, const SiteOperator& op) {
    ReportStatement statement;
    statement.sql = QString::fromLatin1(kListSelect);
    // Operator 1 has no sector clause: his first condition opens with WHERE instead of AND.
    bool whereWritten = false;
    // Adds a condition and its value in one step. With a filtered operator, status 2 and a family,
    // the text becomes WHERE mask AND status AND family, and the values are the mask, 2 and the
    // family id.
    const auto condition = [&statement, &whereWritten](const QString& text, const QVariant& value) {
        statement.sql +=
            (whereWritten ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + text;
        statement.values << value;
        whereWritten = true;
    };
    // This clause comes first and writes its own WHERE, so whereWritten must be set for the later
    // conditions to open with AND.
    if (Support::IsFiltered(op)) {
        statement.sql += QStringLiteral(
            "WHERE (BIN_AND(t_utilisateurs_uti.UTI_SOCIETE,CAST(? AS INTEGER)) !=0) ");
        statement.values << Support::MaskValue(op.sectorMask);
        whereWritten = true;
    }
    // -1 stands for every status; 0 is a real value and does filter.
    if (settings.FiltreStatut != -1)
        condition(QStringLiteral("t_utilisateurs_uti.uti_statut = ?"), settings.FiltreStatut);
    // Any nonzero Critere turns on the family filter; with 0, FiltreFamille is ignored.
    if (settings.Critere != 0)
        condition(QStringLiteral("t_utilisateurs_uti.fam_id = ?"), settings.FiltreFamille);
    statement.sql += QStringLiteral(" ORDER BY numero ASC");
    return statement;
}

UserSheetStatements BuildUserSheetQueries(qint32 number, const SiteOperator& op) {
    UserSheetStatements statements;
    statements.sheet.sql =
        QString::fromLatin1(kSheetSelect) + QStringLiteral("WHERE t1.numero = ?");
    statements.sheet.values << number;
    // The mask is part of the same select, so a user outside the operator's sectors gives no row,
    // just like an unknown number.
    if (Support::IsFiltered(op)) {
        statements.sheet.sql +=
            QStringLiteral(" AND (BIN_AND(t1.UTI_SOCIETE,CAST(? AS INTEGER)) !=0) ");
        statements.sheet.values << Support::MaskValue(op.sectorMask);
    }
    // Sector ids map to bits from 1 upward: id 3 gives 1 shifted by 2, which is 4. A uti_societe
    // of 5 has bits 1 and 4 set and so lists sectors 1 and 3. This statement has no operator mask
    // of its own; ReadSheet runs it only after the sheet select has found the user.
    statements.sectors.sql = QStringLiteral(
        "SELECT libelle FROM secteurs WHERE BIN_AND((SELECT uti_societe FROM t_utilisateurs_uti "
        "WHERE numero = ?), BIN_SHL(1, (id - 1))) != 0");
    statements.sectors.values << number;
    return statements;
}

QString SiteRowStatement() {
    // Shared by ReadSiteName and ReadSheet, which take only the first row and look columns up by
    // name, so the column order of the table does not matter.
    return QStringLiteral("SELECT * FROM sites");
}

} // namespace tess
