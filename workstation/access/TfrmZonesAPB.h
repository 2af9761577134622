#pragma once

#include "workstation/access/ListWindowBase.h"

namespace tess {

// The anti-passback zone list: the list window pattern on its parameter row
// (ListWindowParameters::ApbZones). An operator other than operator 1 sees a zone when every
// reader of the zone lies within his sectors (a zone without readers: operator 1 only); Ajouter,
// and Ouvrir and Supprimer of the popup, need `RightAdd`. Its editor is itself an MDI child.
class TfrmZonesAPB : public ListWindowBase {
    Q_OBJECT
public:
    TfrmZonesAPB(QWidget* owner, Session* session, const AccessContext& context);

protected:
    QWidget* CreateEditor(qint32 id) override;
};

} // namespace tess
