#include "common/TextColour.h"

#include <QPalette>
#include <QWidget>

namespace tess {

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QColor WindowTextColour() {
    return QPalette().color(QPalette::WindowText);
}

} // namespace tess
