#include "workstation/access/TfrmSocieteEdition.h"

namespace tess {

TfrmSocieteEdition::TfrmSocieteEdition(QWidget* owner, Session* session, qint32 recordId,
                                       MessageSink* messages)
    : StandInEditionWindow(owner, session, recordId, messages, QStringLiteral("frmSocieteEdition"),
                           QString::fromUtf8("Paramétrage secteur")) {}

} // namespace tess
