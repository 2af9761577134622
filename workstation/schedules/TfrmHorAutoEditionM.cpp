/*
 * Passes its arguments to the automation schedule editor, then keeps the given position and takes
 * its own object name.
 */
#include "workstation/schedules/TfrmHorAutoEditionM.h"

namespace tess {

TfrmHorAutoEditionM::TfrmHorAutoEditionM(QWidget* owner, qint32 number, const QPoint& position,
                                         Session* session, const AccessContext& context)
    : TfrmHorAutoEdition(owner, number, session, context), position_(position) {
    setObjectName(QStringLiteral("frmHorAutoEditionM"));
}

} // namespace tess
