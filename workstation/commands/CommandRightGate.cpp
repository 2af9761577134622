#include "workstation/commands/CommandRightGate.h"

#include <QEvent>
#include <QWidget>

namespace tess {

void CommandRightGate::Hold(QWidget* control) {
    control->setEnabled(false);
    control->installEventFilter(this);
}

bool CommandRightGate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        auto* control = static_cast<QWidget*>(watched);
        // Disabling again sends one more change, on which the control is no longer enabled.
        if (control->isEnabled())
            control->setEnabled(false);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tess
