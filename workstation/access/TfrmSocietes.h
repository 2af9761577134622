#pragma once

#include "workstation/access/ListWindowBase.h"

namespace tess {

// The sector list: the list window pattern on its parameter row (ListWindowParameters::Sectors).
class TfrmSocietes : public ListWindowBase {
    Q_OBJECT
public:
    TfrmSocietes(QWidget* owner, Session* session, const AccessContext& context);

protected:
    QWidget* CreateEditor(qint32 id) override;
};

} // namespace tess
