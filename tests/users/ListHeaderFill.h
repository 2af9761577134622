#pragma once

#include <QBrush>
#include <QColor>
#include <QGradient>
#include <QLabel>
#include <QPalette>

namespace tess::test {

// The colour a list header's gradient fill runs down to (none without a gradient).
inline QColor HeaderFillEnd(const QLabel* header) {
    const QGradient* fill = header->palette().brush(QPalette::Window).gradient();
    return fill && !fill->stops().isEmpty() ? fill->stops().last().second : QColor();
}

} // namespace tess::test
