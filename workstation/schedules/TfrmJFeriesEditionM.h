#pragma once

#include "workstation/schedules/TfrmJFeriesEdition.h"

#include <QPoint>

namespace tess {

// The holiday group editor as an MDI child of the holiday group list, placed by the list at
// `Position()` (its size unchanged).
class TfrmJFeriesEditionM : public TfrmJFeriesEdition {
    Q_OBJECT
public:
    TfrmJFeriesEditionM(QWidget* owner, qint32 groupNumber, const QPoint& position,
                        Session* session, const AccessContext& context);

    QPoint Position() const { return position_; }

private:
    QPoint position_;
};

} // namespace tess
