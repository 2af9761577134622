#pragma once

#include "common/records/TScheduleRecord.h"

#include <QColor>
#include <QString>

namespace tess {

// What tells the automation schedule editor from the user schedule editor.
struct ScheduleEditorKind {
    QString objectName;     // "frmHorAutoEdition"
    QString caption;        // "Paramétrage horaire automatisme"
    int helpContext = 0;    // 7005
    QString rightsKey;      // "settings_automationSchedules"
    QString onColourValue;  // "CouleurMarche"
    QColor onColour;        // yellow
    QString offColourValue; // "CouleurArret"
    QColor offColour;       // blue
    // A mouse-painted range and a duplication set the modified flag too (user editor).
    bool paintingModifies = false;
    const TScheduleRecord::ScheduleKind* schedules = nullptr;
    bool automation = true;

    static ScheduleEditorKind Automation();
    static ScheduleEditorKind User();
};

} // namespace tess
