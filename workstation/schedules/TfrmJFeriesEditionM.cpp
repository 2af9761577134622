/*
 * Hands the group number, session and context to the holiday group editor and keeps the position
 * only for Position() to return.
 */
#include "workstation/schedules/TfrmJFeriesEditionM.h"

namespace tess {

TfrmJFeriesEditionM::TfrmJFeriesEditionM(QWidget* owner, qint32 groupNumber, const QPoint& position,
                                         Session* session, const AccessContext& context)
    : TfrmJFeriesEdition(owner, groupNumber, session, context), position_(position) {
    setObjectName(QStringLiteral("frmJFeriesEditionM"));
}

} // namespace tess
