#pragma once

#include "workstation/access/ListWindowBase.h"

namespace tess {

// "Groupe d'ascenseurs": the lift groups of the operator's sectors (`GRA_SOCIETE`), opened from
// the equipment window. `Tag` is 1 while the list is open and 0 from the start of its close: the
// home window then opens the equipment window again. Ajouter needs `RightAdd` and fewer than
// 100 groups; nothing is sent to the controllers.
class TfrmGroupeAscenseurs : public ListWindowBase {
    Q_OBJECT
public:
    static constexpr qint32 LiftGroupCapacity = 100;

    TfrmGroupeAscenseurs(QWidget* owner, Session* session, const AccessContext& context);

    static ListWindowParameters LiftGroupParameters();

protected:
    QWidget* CreateEditor(qint32 id) override;
    void FormClose(CloseAction& action) override;
};

} // namespace tess
