#pragma once

#include "workstation/access/EquipmentGroupList.h"

namespace tess {

// "Groupe de sorties": the output groups of the site, opened from the equipment window. Every
// operator sees every group (output groups have no sectors). Ajouter needs `RightAdd` and fewer
// than 100 groups; nothing is sent to the controllers.
class TfrmGroupeSorties : public EquipmentGroupList {
    Q_OBJECT
public:
    TfrmGroupeSorties(QWidget* owner, Session* session, const AccessContext& context);

    static ListWindowParameters OutputGroupParameters();

protected:
    QWidget* CreateEditor(qint32 id) override;
};

} // namespace tess
