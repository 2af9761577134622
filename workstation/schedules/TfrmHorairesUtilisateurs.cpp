/*
 * Runs the common list window on the user schedule parameters and supplies the editor for a chosen
 * schedule.
 */
#include "workstation/schedules/TfrmHorairesUtilisateurs.h"

#include "workstation/schedules/ScheduleListParameters.h"
#include "workstation/schedules/TfrmHUtilEditionM.h"

namespace tess {

TfrmHorairesUtilisateurs::TfrmHorairesUtilisateurs(QWidget* owner, Session* session,
                                                   const AccessContext& context)
    : ListWindowBase(owner, session, context, ScheduleListParameters::UserSchedules()) {}

// Each call makes a new editor, owned by this list, at the next child position.
QWidget* TfrmHorairesUtilisateurs::CreateEditor(qint32 id) {
    return new TfrmHUtilEditionM(this, id, GetNextChildPosition(), OwnerSession(), Context());
}

} // namespace tess
