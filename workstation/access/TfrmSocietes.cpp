/*
 * Binds the generic list window to the sector parameters and opens a sector edit window, sharing
 * this list's session and context, for a given id.
 */
#include "workstation/access/TfrmSocietes.h"

#include "workstation/access/TfrmSocieteEdition.h"

namespace tess {

TfrmSocietes::TfrmSocietes(QWidget* owner, Session* session, const AccessContext& context)
    : ListWindowBase(owner, session, context, ListWindowParameters::Sectors()) {}

QWidget* TfrmSocietes::CreateEditor(qint32 id) {
    return new TfrmSocieteEdition(this, OwnerSession(), id, Context());
}

} // namespace tess
