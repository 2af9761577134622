#pragma once

#include "workstation/access/ListWindowBase.h"

namespace tess {

// The automation schedule list: the list window pattern on its parameter row.
class TfrmHorairesAutomatismes : public ListWindowBase {
    Q_OBJECT
public:
    TfrmHorairesAutomatismes(QWidget* owner, Session* session, const AccessContext& context);

protected:
    QWidget* CreateEditor(qint32 id) override;
};

} // namespace tess
