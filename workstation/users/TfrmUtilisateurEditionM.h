#pragma once

#include "workstation/access/StandInEditionWindow.h"

namespace tess {

// Stand-in for the user editor (the MDI variant) until it is written: the user list finds,
// fronts and closes it by class name and "RecordId".
class TfrmUtilisateurEditionM : public StandInEditionWindow {
    Q_OBJECT
public:
    TfrmUtilisateurEditionM(QWidget* owner, Session* session, qint32 recordId,
                            MessageSink* messages);
};

} // namespace tess
