/*
 * Binds the generic list window to the anti-passback zone parameters and opens a zone edit window,
 * with this list's session and context, for an id.
 */
#include "workstation/access/TfrmZonesAPB.h"

#include "workstation/access/TfrmZoneAPBEdition.h"

namespace tess {

TfrmZonesAPB::TfrmZonesAPB(QWidget* owner, Session* session, const AccessContext& context)
    : ListWindowBase(owner, session, context, ListWindowParameters::ApbZones()) {}

QWidget* TfrmZonesAPB::CreateEditor(qint32 id) {
    return new TfrmZoneAPBEdition(this, OwnerSession(), id, Context());
}

} // namespace tess
