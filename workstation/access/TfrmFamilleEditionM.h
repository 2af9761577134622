#pragma once

#include "workstation/access/StandInEditionWindow.h"

namespace tess {

// Stand-in for the family edition window (the MDI variant) until it is written.
class TfrmFamilleEditionM : public StandInEditionWindow {
    Q_OBJECT
public:
    TfrmFamilleEditionM(QWidget* owner, Session* session, qint32 recordId, MessageSink* messages);
};

} // namespace tess
