// Named operations of the site database module on user schedules, automation schedules and
// holiday groups.
#include "workstation/sitedb/SiteOperationSteps.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

namespace {

using Support = SiteOperationSupport;

} // namespace

// ------------------------------------------------------------------ user schedules

bool TdmSite::CountUserSchedules(qint32& count) {
    // The count takes no account of the session operator, so for a filtered operator it can be
    // higher than the number of entries ListUserSchedules returns.
    return Support::IsSuccess(SiteOperationSteps::ReadCount(
        querySite_, QStringLiteral("Select Count(*) AS NOMBRE From T_HORAIRES_UTILISATEURS_HRU "),
        count));
}

// Builds the statement and its bound values side by side: the sector condition and its one value
// are added together or not at all, so placeholders and values always match in number.
bool TdmSite::ListUserSchedules(TextObjectList& list) {
    const SiteOperator op = SessionOperator();
    QStringList lines{
        QStringLiteral("SELECT HRU_LIBELLE, HRU_ID FROM T_HORAIRES_UTILISATEURS_HRU ")};
    QVariantList values;
    if (Support::IsFiltered(op)) {
        // One sector in common is enough. A schedule with mask 6 (binary 110) is listed for
        // operator mask 4, since 6 AND 4 = 4, but not for mask 1, since 6 AND 1 = 0. A schedule
        // with mask 0 is never listed for a filtered operator.
        lines << QStringLiteral(" WHERE (BIN_AND(HRU_SOCIETE,CAST(? AS INTEGER)) !=0) ");
        values << Support::MaskValue(op.sectorMask);
    }
    // Added last because ORDER BY must follow the optional WHERE.
    lines << QStringLiteral("ORDER BY HRU_LIBELLE");
    return Support::IsSuccess(SiteOperationSteps::FillList(querySite_, Support::Lines(lines),
                                                           values, QStringLiteral("HRU_LIBELLE"),
                                                           QStringLiteral("HRU_ID"), list));
}

// Removes the step rows and then the schedule they refer to, as one unit: run separately, a
// failure between the two would leave a schedule stripped of its steps. An id that matches no row
// is not an SQL error, so success does not prove that the schedule existed.
bool TdmSite::DeleteUserSchedule(qint32 id) {
    return Support::IsSuccess(SiteOperationSteps::RunInOneTransaction(
        connexionSite_, querySite_,
        {{QStringLiteral("DELETE FROM T_PAS_UTILISATEURS_PAU WHERE HRU_ID=?"), {id}},
         {QStringLiteral("DELETE FROM T_HORAIRES_UTILISATEURS_HRU WHERE HRU_ID=?"), {id}}}));
}

// Empties the schedule but keeps its row, so its id and label stay in ListUserSchedules.
bool TdmSite::DeleteUserScheduleSteps(qint32 id) {
    return Support::IsSuccess(Support::Execute(
        querySite_, QStringLiteral("DELETE FROM T_PAS_UTILISATEURS_PAU WHERE HRU_ID=?"), {id}));
}

// ------------------------------------------------------------------ automation schedules

bool TdmSite::CountAutomationSchedules(qint32& count) {
    // Neither this count nor ListAutomationSchedules filters by operator, so both cover the whole
    // table.
    return Support::IsSuccess(SiteOperationSteps::ReadCount(
        querySite_, QStringLiteral("Select Count(*) AS NOMBRE From T_HORAIRES_AUTOMATISMES_HRA "),
        count));
}

bool TdmSite::ListAutomationSchedules(TextObjectList& list) {
    // Equipment settings name these schedules: every operator chooses among all of them.
    return Support::IsSuccess(SiteOperationSteps::FillList(
        querySite_,
        Support::Lines(
            {QStringLiteral("SELECT HRA_LIBELLE, HRA_ID FROM T_HORAIRES_AUTOMATISMES_HRA "),
             QStringLiteral("ORDER BY HRA_LIBELLE")}),
        {}, QStringLiteral("HRA_LIBELLE"), QStringLiteral("HRA_ID"), list));
}

// Same order as DeleteUserSchedule, steps before their schedule, with both statements bound to the
// same id.
bool TdmSite::DeleteAutomationSchedule(qint32 id) {
    return Support::IsSuccess(SiteOperationSteps::RunInOneTransaction(
        connexionSite_, querySite_,
        {{QStringLiteral("DELETE FROM T_PAS_AUTOMATISMES_PAA WHERE HRA_ID=?"), {id}},
         {QStringLiteral("DELETE FROM T_HORAIRES_AUTOMATISMES_HRA WHERE HRA_ID=?"), {id}}}));
}

// The row in T_HORAIRES_AUTOMATISMES_HRA stays, so whatever refers to the schedule by id still
// finds it, without steps.
bool TdmSite::DeleteAutomationScheduleSteps(qint32 id) {
    return Support::IsSuccess(Support::Execute(
        querySite_, QStringLiteral("DELETE FROM T_PAS_AUTOMATISMES_PAA WHERE HRA_ID=?"), {id}));
}

// ------------------------------------------------------------------ holiday groups

bool TdmSite::CountHolidayGroups(qint32& count) {
    // Counts the groups of all sectors, while ListHolidayGroups may return fewer.
    return Support::IsSuccess(SiteOperationSteps::ReadCount(
        querySite_, QStringLiteral("Select Count(*) AS NOMBRE From T_JOURS_FERIES_FER"), count));
}

bool TdmSite::ListHolidayGroups(TextObjectList& list) {
    const SiteOperator op = SessionOperator();
    QStringList lines{QStringLiteral("SELECT FER_LIBELLE, FER_ID FROM T_JOURS_FERIES_FER ")};
    QVariantList values;
    if (Support::IsFiltered(op)) {
        // Same overlap test as for user schedules: a group shared by several sectors shows up for
        // an operator who has just one of them.
        lines << QStringLiteral(" WHERE (BIN_AND(FER_SOCIETE,CAST(? AS INTEGER)) !=0) ");
        values << Support::MaskValue(op.sectorMask);
    }
    lines << QStringLiteral(" ORDER BY FER_LIBELLE");
    return Support::IsSuccess(SiteOperationSteps::FillList(querySite_, Support::Lines(lines),
                                                           values, QStringLiteral("FER_LIBELLE"),
                                                           QStringLiteral("FER_ID"), list));
}

// The periods go in the same transaction as their group, so neither is deleted without the other.
bool TdmSite::DeleteHolidayGroup(qint32 id) {
    return Support::IsSuccess(SiteOperationSteps::RunInOneTransaction(
        connexionSite_, querySite_,
        {{QStringLiteral("DELETE FROM T_PAS_FERIES_PAF WHERE FER_ID=?"), {id}},
         {QStringLiteral("DELETE FROM T_JOURS_FERIES_FER WHERE FER_ID=?"), {id}}}));
}

// Clears the periods only; the group itself remains, with its label and sectors.
bool TdmSite::DeleteHolidayGroupPeriods(qint32 id) {
    return Support::IsSuccess(Support::Execute(
        querySite_, QStringLiteral("DELETE FROM T_PAS_FERIES_PAF WHERE FER_ID=?"), {id}));
}

} // namespace tess
