#pragma once

#include <QColor>

class QWidget;

namespace tess {

// The colour of a label's text, as the state displays paint it (green, red, or the style's
// plain text colour).
void SetTextColour(QWidget* widget, const QColor& colour);
// The style's plain text colour.
QColor WindowTextColour();

} // namespace tess
