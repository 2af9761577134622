#pragma once

#include "workstation/access/ListWindowBase.h"

namespace tess {

// The family list: the list window pattern on its parameter row (ListWindowParameters::Families).
class TfrmFamilles : public ListWindowBase {
    Q_OBJECT
public:
    TfrmFamilles(QWidget* owner, Session* session, const AccessContext& context);

protected:
    QWidget* CreateEditor(qint32 id) override;
};

} // namespace tess
