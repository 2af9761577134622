#pragma once

#include "workstation/access/EquipmentGroupList.h"

namespace tess {

// "Groupe d'ascenseurs": the lift groups of the operator's sectors (`GRA_SOCIETE`), opened from
// the equipment window. Ajouter needs `RightAdd` and fewer than 100 groups; nothing is sent to
// the controllers.
class TfrmGroupeAscenseurs : public EquipmentGroupList {
    Q_OBJECT
public:
    TfrmGroupeAscenseurs(QWidget* owner, Session* session, const AccessContext& context);

    static ListWindowParameters LiftGroupParameters();

protected:
    QWidget* CreateEditor(qint32 id) override;
};

} // namespace tess
