/*
 * Passes owner, session, record id and message sink to the base constructor with a fixed object
 * name and caption.
 */
#include "workstation/access/TfrmFamilleEditionM.h"

namespace tess {

TfrmFamilleEditionM::TfrmFamilleEditionM(QWidget* owner, Session* session, qint32 recordId,
                                         MessageSink* messages)
    : StandInEditionWindow(owner, session, recordId, messages, QStringLiteral("frmFamilleEditionM"),
                           QString::fromUtf8("Paramétrage famille")) {}

} // namespace tess
