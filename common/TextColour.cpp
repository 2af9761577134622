/*
 * Sets and reads the text colour of widgets through their palette, and picks black or white text
 * for a background by contrast ratio.
 */
#include "common/TextColour.h"

#include <QPalette>
#include <QWidget>

#include <cmath>

namespace tess {

void SetTextColour(QWidget* widget, const QColor& colour) {
    // Starts from the widget's current palette, so that its other colours are kept.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QColor WindowTextColour() {
    return QPalette().color(QPalette::WindowText);
}

namespace {

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
double Luminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

} // namespace

QColor ReadableTextColour(const QColor& background) {
    // Contrast against black: (L + 0.05) / 0.05; against white: 1.05 / (L + 0.05).
    const double luminance = Luminance(background);
    const double onBlack = (luminance + 0.05) / 0.05;
    const double onWhite = 1.05 / (luminance + 0.05);
    // Mid grey (128, 128, 128) has a luminance of about 0.216: 5.3 against black and 3.9 against
    // white, so black is chosen. The two ratios meet near 0.179, and a tie goes to black.
    return onBlack >= onWhite ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace tess
