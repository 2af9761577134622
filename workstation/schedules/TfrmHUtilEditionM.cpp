/*
 * Passes its arguments to the user schedule editor, then keeps the given position and takes its
 * own object name.
 */
#include "workstation/schedules/TfrmHUtilEditionM.h"

namespace tess {

TfrmHUtilEditionM::TfrmHUtilEditionM(QWidget* owner, qint32 number, const QPoint& position,
                                     Session* session, const AccessContext& context)
    : TfrmHUtilEdition(owner, number, session, context), position_(position) {
    setObjectName(QStringLiteral("frmHUtilEditionM"));
}

} // namespace tess
