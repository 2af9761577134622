#pragma once

#include "workstation/access/ListWindowBase.h"

namespace tess {

// The holiday group list: the list window pattern on its parameter row.
class TfrmJoursFeries : public ListWindowBase {
    Q_OBJECT
public:
    TfrmJoursFeries(QWidget* owner, Session* session, const AccessContext& context);

protected:
    QWidget* CreateEditor(qint32 id) override;
};

} // namespace tess
