#pragma once

#include "workstation/schedules/TfrmHUtilEdition.h"

#include <QPoint>

namespace tess {

// The editor as an MDI child of its schedule list, placed by the list at `Position()` (its
// size unchanged).
class TfrmHUtilEditionM : public TfrmHUtilEdition {
    Q_OBJECT
public:
    TfrmHUtilEditionM(QWidget* owner, qint32 number, const QPoint& position, Session* session,
                      const AccessContext& context);

    QPoint Position() const { return position_; }

private:
    QPoint position_;
};

} // namespace tess
