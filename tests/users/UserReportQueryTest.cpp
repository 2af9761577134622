// The statements of the user reports and the texts they print, without a database.
#include "workstation/users/UserReportQueries.h"
#include "workstation/users/UserReportTexts.h"
#include "workstation/users/UserSheetReport.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

// The first member decides the filtering: operator 1 gets neither the mask condition nor a mask
// value. SiteOperator{2, -1} has the same -1 as its mask and still gets both, so the mask alone
// does not lift the filter.
const SiteOperator kAdministrator{1, -1};
// The text ends in a space and the comparison below is exact, spacing included. Administrator
// tails add a space of their own before WHERE or ORDER BY, while the tails with a mask condition
// start directly with WHERE.
const QString kListSelect =
    "SELECT t_utilisateurs_uti.numero, t_infos_utilisateurs_ifu.ifu_nom, "
    "t_infos_utilisateurs_ifu.ifu_prenom, t_utilisateurs_uti.uti_libelle, "
    "t_familles_fam.fam_libelle, t_utilisateurs_uti.uti_statut FROM t_utilisateurs_uti LEFT "
    "JOIN t_infos_utilisateurs_ifu ON t_utilisateurs_uti.numero = "
    "t_infos_utilisateurs_ifu.uti_id LEFT JOIN t_familles_fam ON t_utilisateurs_uti.fam_id = "
    "t_familles_fam.fam_id ";

UserListSettings Settings(int tri, int critere, int famille, int statut) {
    UserListSettings settings;
    settings.Tri = tri;
    settings.Critere = critere;
    settings.FiltreFamille = famille;
    settings.FiltreStatut = statut;
    return settings;
}

// Status -1 adds no condition, and a family counts only when Critere is 1: Settings(0, 0, 5, -1)
// names family 5 but yields no WHERE. Tri runs through 0, 1 and 2 without changing the ORDER BY.
TEST(UserReportQueryTest, ListStatementTakesWhereForOperatorOnesFirstConditionAndBindsValues) {
    const struct {
        UserListSettings settings;
        SiteOperator op;
        const char* tail;
        // Values stand in the order of the question marks: mask, status, family. The second case
        // therefore expects {4, 2}, status 4 before family 2, and the fourth {6, 1}, mask 6 before
        // status 1.
        QVariantList values;
    } cases[] = {
        // Family 2 only, whatever the list's sort.
        {Settings(0, 1, 2, -1),
         kAdministrator,
         " WHERE t_utilisateurs_uti.fam_id = ? ORDER BY numero ASC",
         {2}},
        {Settings(2, 1, 2, 4),
         kAdministrator,
         " WHERE t_utilisateurs_uti.uti_statut = ? AND t_utilisateurs_uti.fam_id = ? ORDER BY "
         "numero ASC",
         {4, 2}},
        {Settings(0, 0, 5, -1), kAdministrator, " ORDER BY numero ASC", {}},
        {Settings(1, 0, 0, 1),
         SiteOperator{2, 6},
         "WHERE (BIN_AND(t_utilisateurs_uti.UTI_SOCIETE,CAST(? AS INTEGER)) !=0)  AND "
         "t_utilisateurs_uti.uti_statut = ? ORDER BY numero ASC",
         {6, 1}},
        {Settings(0, 1, 3, -1),
         SiteOperator{2, -1},
         "WHERE (BIN_AND(t_utilisateurs_uti.UTI_SOCIETE,CAST(? AS INTEGER)) !=0)  AND "
         "t_utilisateurs_uti.fam_id = ? ORDER BY numero ASC",
         {-1, 3}},
    };
    for (const auto& c : cases) {
        const ReportStatement statement = BuildListReportQuery(c.settings, c.op);
        EXPECT_EQ(statement.sql, kListSelect + c.tail) << c.tail;
        EXPECT_EQ(statement.values, c.values) << c.tail;
    }
}

// The user number is bound first and the mask second, because the mask condition is appended after
// the WHERE on t1.numero.
TEST(UserReportQueryTest, SheetStatementsBindTheNumberAndANonAdministratorsMask) {
    const UserSheetStatements all = BuildUserSheetQueries(12, kAdministrator);
    EXPECT_TRUE(all.sheet.sql.startsWith("SELECT t1.numero, t1.uti_libelle, t1.uti_statut, "));
    EXPECT_TRUE(all.sheet.sql.contains("t2.uti_libelle AS accompagne, ifu_nom, ifu_prenom, "
                                       "ifu_photo, ifu_libre1"));
    // Schedule restrictions are stored as the schedule id plus 100, so a stored 105 joins the row
    // with hru_id 5.
    EXPECT_TRUE(all.sheet.sql.contains(
        "LEFT JOIN t_horaires_utilisateurs_hru as th1 ON (t1.uti_rest_horaire - 100) = "
        "th1.hru_id "));
    EXPECT_TRUE(all.sheet.sql.endsWith(
        "LEFT JOIN t_grp_ascenseurs_gra as tgac ON t1.gra_id_crise = tgac.gra_id WHERE "
        "t1.numero = ?"));
    EXPECT_EQ(all.sheet.values, QVariantList{12});
    // Sector id n owns bit n - 1 of uti_societe. A user with the value 3 gets ids 1 and 2, since 1
    // shifted by 0 is 1 and by 1 is 2.
    EXPECT_EQ(all.sectors.sql,
              "SELECT libelle FROM secteurs WHERE BIN_AND((SELECT uti_societe FROM "
              "t_utilisateurs_uti WHERE numero = ?), BIN_SHL(1, (id - 1))) != 0");
    EXPECT_EQ(all.sectors.values, QVariantList{12});

    // Mask 0x6 is 2 + 4, the bits of sectors 2 and 3.
    const UserSheetStatements filtered = BuildUserSheetQueries(12, SiteOperator{3, 0x6});
    EXPECT_EQ(filtered.sheet.sql,
              all.sheet.sql + " AND (BIN_AND(t1.UTI_SOCIETE,CAST(? AS INTEGER)) !=0) ");
    EXPECT_EQ(filtered.sheet.values, (QVariantList{12, 6}));
    // The operator's mask narrows the sheet statement but not the sector one, which is the same
    // text for both operators.
    EXPECT_EQ(filtered.sectors.sql, all.sectors.sql);
}

TEST(UserReportQueryTest, ValueTexts) {
    const QVariant null;
    // Each row pairs a text function with one raw column value. The codes sit on both sides of the
    // known range, and null stands for an unset column. Status turns an unknown code or null into
    // "Inconnu", whereas CrisisStatus gives "Interdit" for the tested values other than 1.
    const struct {
        QString (*text)(const QVariant&);
        QVariant value;
        const char* expected;
    } cases[] = {
        {UserReportTexts::Status, 0, "Interdit"},
        {UserReportTexts::Status, 3, "Accompagné"},
        {UserReportTexts::Status, 4, "Visiteur"},
        {UserReportTexts::Status, 5, "Inconnu"},
        {UserReportTexts::Status, null, "Inconnu"},
        {UserReportTexts::CrisisStatus, 1, "Autorisé"},
        {UserReportTexts::CrisisStatus, 0, "Interdit"},
        {UserReportTexts::CrisisStatus, 7, "Interdit"},
        {UserReportTexts::CrisisStatus, null, "Interdit"},
        {UserReportTexts::IdentifierType, 1, "Code PIN"},
        {UserReportTexts::IdentifierType, 3, "Code"},
        {UserReportTexts::IdentifierType, 4, "Inconnu"},
        {UserReportTexts::IdentifierStatus, 4, "Hors d'usage"},
        {UserReportTexts::IdentifierStatus, 5, "Inconnu"},
        {UserReportTexts::ScheduleRestriction, 0, "Aucune"},
        {UserReportTexts::ScheduleRestriction, 2, "Groupes de lecteurs"},
        {UserReportTexts::ScheduleRestriction, 3, "Inconnu"},
        {UserReportTexts::ScheduleRestriction, 100, "Inconnu"},
        {UserReportTexts::ScheduleRestriction, 101, "Plage horaire"},
        {UserReportTexts::ReaderRights, 0, "Tous les lecteurs"},
        {UserReportTexts::ReaderRights, 2, "Groupe principal et additionnel"},
        {UserReportTexts::ReaderRights, -1, "Inconnu"},
        {UserReportTexts::Lifts, 0, "Aucun"},
        {UserReportTexts::Lifts, 2, "Groupe d'ascenseurs"},
        {UserReportTexts::Lifts, 3, "Inconnu"},
    };
    // The expected texts hold accents, so they are converted from UTF-8 explicitly before the
    // comparison.
    for (const auto& c : cases)
        EXPECT_EQ(c.text(c.value), QString::fromUtf8(c.expected))
            << c.value.toString().toStdString();
    EXPECT_EQ(UserReportTexts::AccessMode("O"), "2 identifiants");
    EXPECT_EQ(UserReportTexts::AccessMode("N"), "1 identifiant");
    // An unknown access mode passes through unchanged instead of becoming "Inconnu".
    EXPECT_EQ(UserReportTexts::AccessMode("X"), "X");
    EXPECT_EQ(UserReportTexts::AntiPassback("O"), "Oui");
    EXPECT_EQ(UserReportTexts::AntiPassback("N"), "Non");
    EXPECT_EQ(UserReportTexts::AntiPassback(""), "Inconnu");
}

TEST(UserReportQueryTest, APersonalCodePrintsMasked) {
    // Type 3, a "Code", is what triggers the mask. Type 1, a "Code PIN", prints its number in
    // clear, and so does an identifier whose type is null.
    EXPECT_EQ(UserSheetReport::IdentifierNumber({"4321", 3, 0}), "****");
    EXPECT_EQ(UserSheetReport::IdentifierNumber({"4321", 1, 0}), "4321");
    EXPECT_EQ(UserSheetReport::IdentifierNumber({"4321", QVariant(), 0}), "4321");
}

} // namespace
} // namespace tess::test
