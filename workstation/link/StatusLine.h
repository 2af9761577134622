#pragma once

#include "common/dispatch/TControllerDispatcher.h"

#include <QColor>
#include <QString>

class QLineEdit;
class QWidget;

namespace tess {

// The status line `Edit_Attente_Trans` of the dispatcher's hosts (the live update and the command
// frame): green for a step, red for a failure, the window text colour for a result.
QColor StatusLineColour(TStatusColour colour, const QWidget* widget);
void ShowStatusLine(QLineEdit* edit, const QString& line, TStatusColour colour);

} // namespace tess
