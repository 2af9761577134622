#pragma once

#include "workstation/access/StandInEditionWindow.h"

namespace tess {

// Stand-in for the sector edition window (an MDI child placed by its list) until it is
// written.
class TfrmSocieteEdition : public StandInEditionWindow {
    Q_OBJECT
public:
    TfrmSocieteEdition(QWidget* owner, Session* session, qint32 recordId, MessageSink* messages);
};

} // namespace tess
