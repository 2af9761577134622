#pragma once

#include "workstation/access/ListWindowBase.h"

namespace tess {

// The user schedule list: the list window pattern on its parameter row.
class TfrmHorairesUtilisateurs : public ListWindowBase {
    Q_OBJECT
public:
    TfrmHorairesUtilisateurs(QWidget* owner, Session* session, const AccessContext& context);

protected:
    QWidget* CreateEditor(qint32 id) override;
};

} // namespace tess
