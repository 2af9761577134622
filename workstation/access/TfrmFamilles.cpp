/*
 * Lists the families by handing a ready parameter row to the generic list window, and supplies the
 * editor for a chosen id.
 */
#include "workstation/access/TfrmFamilles.h"

#include "workstation/access/TfrmFamilleEditionM.h"

namespace tess {

TfrmFamilles::TfrmFamilles(QWidget* owner, Session* session, const AccessContext& context)
    : ListWindowBase(owner, session, context, ListWindowParameters::Families()) {}

QWidget* TfrmFamilles::CreateEditor(qint32 id) {
    return new TfrmFamilleEditionM(this, OwnerSession(), id, Context());
}

} // namespace tess
