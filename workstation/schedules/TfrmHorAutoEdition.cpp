/*
 * Opens the shared schedule editor with the automation kind, which is all that sets it apart here.
 */
#include "workstation/schedules/TfrmHorAutoEdition.h"

namespace tess {

TfrmHorAutoEdition::TfrmHorAutoEdition(QWidget* owner, qint32 number, Session* session,
                                       const AccessContext& context)
    : ScheduleEditionWindow(owner, number, session, context, ScheduleEditorKind::Automation()) {}

} // namespace tess
