#pragma once

#include "workstation/schedules/ScheduleEditionWindow.h"

namespace tess {

// "Paramétrage horaire utilisateur": the timeline editor of a user schedule, opened modally by
// the user, family and reader group editors.
class TfrmHUtilEdition : public ScheduleEditionWindow {
    Q_OBJECT
public:
    TfrmHUtilEdition(QWidget* owner, qint32 number, Session* session, const AccessContext& context);
};

} // namespace tess
