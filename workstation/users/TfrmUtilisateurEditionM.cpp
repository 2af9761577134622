/*
 * Builds the user editor shown as an MDI child by passing its fixed object name and caption to the
 * base window's constructor.
 */
#include "workstation/users/TfrmUtilisateurEditionM.h"

namespace tess {

TfrmUtilisateurEditionM::TfrmUtilisateurEditionM(QWidget* owner, Session* session, qint32 recordId,
                                                 MessageSink* messages)
    : StandInEditionWindow(owner, session, recordId, messages,
                           QStringLiteral("frmUtilisateurEditionM"),
                           QString::fromUtf8("Paramétrage utilisateur")) {}

} // namespace tess
