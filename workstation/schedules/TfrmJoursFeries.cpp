/*
 * Ties the generic list window to holiday groups: the constructor picks the parameter row, and
 * CreateEditor builds an MDI editor parented to this list.
 */
#include "workstation/schedules/TfrmJoursFeries.h"

#include "workstation/schedules/ScheduleListParameters.h"
#include "workstation/schedules/TfrmJFeriesEditionM.h"

namespace tess {

TfrmJoursFeries::TfrmJoursFeries(QWidget* owner, Session* session, const AccessContext& context)
    : ListWindowBase(owner, session, context, ScheduleListParameters::HolidayGroups()) {}

QWidget* TfrmJoursFeries::CreateEditor(qint32 id) {
    return new TfrmJFeriesEditionM(this, id, GetNextChildPosition(), OwnerSession(), Context());
}

} // namespace tess
