/*
 * Fills in the two variants of the schedule editor, so that one window class serves automation and
 * user schedules with its own texts, rights, colours and table description for each.
 */
#include "workstation/schedules/ScheduleEditorKind.h"

namespace tess {

ScheduleEditorKind ScheduleEditorKind::Automation() {
    ScheduleEditorKind k;
    k.objectName = QStringLiteral("frmHorAutoEdition");
    k.caption = QString::fromUtf8("Paramétrage horaire automatisme");
    k.helpContext = 7005;
    k.rightsKey = QStringLiteral("settings_automationSchedules");
    // Names a registry value. Both editors read the same key, so the distinct names keep their
    // colours apart.
    k.onColourValue = QStringLiteral("CouleurMarche");
    k.onColour = QColor(255, 255, 0);
    k.offColourValue = QStringLiteral("CouleurArret");
    k.offColour = QColor(0, 0, 255);
    k.paintingModifies = false;
    // Only the address is kept: copies of the kind share one description, which has to outlive
    // them.
    k.schedules = &TScheduleRecord::AutomationSchedules();
    k.automation = true;
    return k;
}

ScheduleEditorKind ScheduleEditorKind::User() {
    ScheduleEditorKind k;
    k.objectName = QStringLiteral("frmHUtilEdition");
    k.caption = QString::fromUtf8("Paramétrage horaire utilisateur");
    k.helpContext = 7004;
    k.rightsKey = QStringLiteral("settings_usersSchedules");
    k.onColourValue = QStringLiteral("CouleurValide");
    k.onColour = QColor(0, 128, 0);
    k.offColourValue = QStringLiteral("CouleurInvalide");
    k.offColour = QColor(255, 0, 0);
    k.paintingModifies = true;
    k.schedules = &TScheduleRecord::UserSchedules();
    k.automation = false;
    return k;
}

} // namespace tess
