/*
 * Runs the common list window on the automation schedule parameters and supplies the editor for a
 * chosen schedule.
 */
#include "workstation/schedules/TfrmHorairesAutomatismes.h"

#include "workstation/schedules/ScheduleListParameters.h"
#include "workstation/schedules/TfrmHorAutoEditionM.h"

namespace tess {

TfrmHorairesAutomatismes::TfrmHorairesAutomatismes(QWidget* owner, Session* session,
                                                   const AccessContext& context)
    : ListWindowBase(owner, session, context, ScheduleListParameters::AutomationSchedules()) {}

// Each call makes a new editor, owned by this list, at the next child position.
QWidget* TfrmHorairesAutomatismes::CreateEditor(qint32 id) {
    return new TfrmHorAutoEditionM(this, id, GetNextChildPosition(), OwnerSession(), Context());
}

} // namespace tess
