/*
 * Describes the three record lists of schedules and holiday groups as data for a common list
 * window. Each function starts from the shared settings of Common and adds its own query parts,
 * rights key, editor and two deletion callbacks. One callback removes the row through the site,
 * the other builds the matching delete record from the same number.
 */
#include "workstation/schedules/ScheduleListParameters.h"

#include "common/records/TDeleteRecord.h"
#include "common/records/THolidayGroupRecord.h"
#include "common/records/TScheduleRecord.h"
#include "workstation/sitedb/TdmSite.h"

#include <limits>

namespace tess {

namespace {
// lstTextes 16 "Exclu", 101 "plage", 102 "plages", 105 the deletion question.
constexpr int kTextExcluded = 16;
constexpr int kTextSingular = 101;
constexpr int kTextPlural = 102;
constexpr int kTextDeleteQuestion = 105;

// Returned by value, so what a list adds or overrides stays with that list.
ListWindowParameters Common() {
    ListWindowParameters p;
    p.singularText = kTextSingular;
    p.pluralText = kTextPlural;
    p.excludedText = kTextExcluded;
    p.addGate = ListWindowParameters::Gate::Disable;
    p.popupGate = ListWindowParameters::Gate::Disable;
    // No row of these tables is protected from deletion.
    p.protectedId = std::numeric_limits<qint32>::min();
    p.newRecordId = 0;
    p.deleteQuestion = kTextDeleteQuestion;
    return p;
}
} // namespace

ListWindowParameters ScheduleListParameters::AutomationSchedules() {
    ListWindowParameters p = Common();
    p.objectName = QStringLiteral("frmHorairesAutomatismes");
    p.caption = QString::fromUtf8("Paramétrage horaires automatismes");
    p.helpContext = 7005;
    // The column order is label, number, validity, the same in all three lists. The space at the
    // end lets a further clause be appended directly, just as the order clause begins with one.
    p.selectClause =
        QStringLiteral("select HRA_LIBELLE, HRA_ID, HRA_VALIDE from T_HORAIRES_AUTOMATISMES_HRA ");
    p.rowMaskExpression = QStringLiteral("HRA_SOCIETE");
    p.orderClause = QStringLiteral(" ORDER BY HRA_LIBELLE ASC");
    // The same key as in ScheduleEditorKind::Automation, so the list and its editor depend on one
    // right. The two have to be changed together.
    p.rightsKey = QStringLiteral("settings_automationSchedules");
    // The editor is named by text, so the compiler does not notice a wrong name.
    p.editorClass = QStringLiteral("TfrmHorAutoEditionM");
    // Captures nothing and receives the site with each call, so the parameters may be kept longer
    // than any site.
    p.deleteRow = [](TdmSite& site, qint32 id) { return site.DeleteAutomationSchedule(id); };
    p.deleteRecord = [](qint32 id) {
        return TDeleteRecord::ForNumber(TScheduleRecord::AutomationSchedules().table, id);
    };
    return p;
}

ListWindowParameters ScheduleListParameters::UserSchedules() {
    ListWindowParameters p = Common();
    p.objectName = QStringLiteral("frmHorairesUtilisateurs");
    p.caption = QString::fromUtf8("Paramétrage horaires utilisateurs");
    p.helpContext = 7004;
    p.selectClause =
        QStringLiteral("select HRU_LIBELLE, HRU_ID, HRU_VALIDE from T_HORAIRES_UTILISATEURS_HRU ");
    p.rowMaskExpression = QStringLiteral("HRU_SOCIETE");
    p.orderClause = QStringLiteral(" ORDER BY HRU_LIBELLE ASC");
    p.rightsKey = QStringLiteral("settings_usersSchedules");
    p.editorClass = QStringLiteral("TfrmHUtilEditionM");
    p.deleteRow = [](TdmSite& site, qint32 id) { return site.DeleteUserSchedule(id); };
    p.deleteRecord = [](qint32 id) {
        return TDeleteRecord::ForNumber(TScheduleRecord::UserSchedules().table, id);
    };
    return p;
}

ListWindowParameters ScheduleListParameters::HolidayGroups() {
    ListWindowParameters p = Common();
    p.objectName = QStringLiteral("frmJoursFeries");
    p.caption = QString::fromUtf8("Paramétrage jours fériés");
    p.helpContext = 7006;
    p.selectClause =
        QStringLiteral("SELECT FER_LIBELLE, FER_ID, FER_VALIDE from T_JOURS_FERIES_FER ");
    p.rowMaskExpression = QStringLiteral("FER_SOCIETE");
    p.orderClause = QStringLiteral(" ORDER BY FER_LIBELLE ASC");
    p.rightsKey = QStringLiteral("settings_closedDays");
    p.editorClass = QStringLiteral("TfrmJFeriesEditionM");
    p.deleteRow = [](TdmSite& site, qint32 id) { return site.DeleteHolidayGroup(id); };
    p.deleteRecord = [](qint32 id) {
        // The holiday description is passed whole, where the schedule lists pass the table member
        // of theirs.
        return TDeleteRecord::ForNumber(THolidayGroupRecord::HolidayKind(), id);
    };
    return p;
}

} // namespace tess
