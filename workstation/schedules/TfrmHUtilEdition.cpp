/*
 * Opens the shared schedule editor with the user kind, which is all that sets it apart here.
 */
#include "workstation/schedules/TfrmHUtilEdition.h"

namespace tess {

TfrmHUtilEdition::TfrmHUtilEdition(QWidget* owner, qint32 number, Session* session,
                                   const AccessContext& context)
    : ScheduleEditionWindow(owner, number, session, context, ScheduleEditorKind::User()) {}

} // namespace tess
