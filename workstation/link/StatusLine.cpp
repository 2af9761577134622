/*
 * Puts one line of text into a line edit in a colour that marks its kind: fixed green or red, or
 * the widget's own window text colour, which follows the widget's palette.
 */
#include "workstation/link/StatusLine.h"

#include <QLineEdit>
#include <QPalette>

namespace tess {

QColor StatusLineColour(TStatusColour colour, const QWidget* widget) {
    switch (colour) {
    case TStatusColour::Green:
        return QColor(0, 128, 0);
    case TStatusColour::Red:
        return QColor(255, 0, 0);
    case TStatusColour::WindowText:
        break;
    }
    return widget->palette().color(QPalette::WindowText);
}

void ShowStatusLine(QLineEdit* edit, const QString& line, TStatusColour colour) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, StatusLineColour(colour, edit));
    edit->setPalette(palette);
    edit->setText(line);
}

} // namespace tess
