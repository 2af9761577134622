#pragma once

#include <QColor>

class QWidget;

namespace tess {

// The colour of a label's text, as the state displays paint it (green, red, or the style's
// plain text colour).
void SetTextColour(QWidget* widget, const QColor& colour);
// The style's plain text colour.
QColor WindowTextColour();
// Black or white, whichever reads better on `background` (the higher contrast ratio of the
// two by the colours' relative luminance): black on light colours, white on dark ones.
QColor ReadableTextColour(const QColor& background);

} // namespace tess
