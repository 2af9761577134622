#pragma once

#include "workstation/schedules/ScheduleEditionWindow.h"

namespace tess {

// "Paramétrage horaire automatisme": the timeline editor of an automation schedule, opened
// modally by the reader and output-module windows.
class TfrmHorAutoEdition : public ScheduleEditionWindow {
    Q_OBJECT
public:
    TfrmHorAutoEdition(QWidget* owner, qint32 number, Session* session,
                       const AccessContext& context);
};

} // namespace tess
