/*
 * Draws the hour labels above the day lines, taking each x from TimelineGeometry as the lines do,
 * so both stay aligned as long as their widths match.
 */
#include "workstation/schedules/HourScale.h"

#include "workstation/schedules/TimelineGeometry.h"

#include <QPainter>

namespace tess {

HourScale::HourScale(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HourScale"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int HourScale::HourX(int hour) const {
    return TimelineGeometry::XOfMinute(hour * 60);
}

QRect HourScale::LabelRect(int hour) const {
    const QString text = QString::number(hour);
    const int width = fontMetrics().horizontalAdvance(text);
    // A label 12 pixels wide starts 6 to the left of its tick; hour 0 would then be cut off at the
    // widget's edge.
    const int left = hour == 0 ? 0 : HourX(hour) - width / 2;
    return {left, 0, width, fontMetrics().height()};
}

QSize HourScale::sizeHint() const {
    return {TimelineGeometry::Width, fontMetrics().height()};
}

void HourScale::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::gray);
    for (int hour = 0; hour < 24; ++hour)
        painter.drawText(LabelRect(hour), Qt::AlignCenter, QString::number(hour));
}

} // namespace tess
