/*
 * Draws one day line and turns its mouse events into signals that carry the day number. The steps
 * are not kept here: each paint asks LineSteps again, so a change of steps shows at the next
 * repaint. The rubber band is the only drag state held, and it is set from outside through
 * SetRubberBand.
 */
#include "workstation/schedules/DayTimeline.h"

#include "workstation/schedules/TimelineGeometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace tess {

DayTimeline::DayTimeline(int day, QWidget* parent) : QWidget(parent), day_(day) {
    setObjectName(QStringLiteral("Image%1").arg(day));
    setProperty("Tag", day);
    setFixedSize(TimelineGeometry::Width, TimelineGeometry::Height);
    // Without tracking, Qt reports moves only while a button is held, and the hover texts would
    // not follow the mouse.
    setMouseTracking(true);
}

void DayTimeline::SetRubberBand(std::optional<std::pair<int, int>> band, const QColor& colour) {
    band_ = band;
    bandColour_ = colour;
    update();
}

void DayTimeline::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // Ticks: hours, half hours, quarter hours.
    painter.setPen(Qt::gray);
    // At 576 pixels an hour is 24 pixels, a half hour 12 and a quarter 6. The coarsest step is
    // tested first because x = 48 is a multiple of all three.
    for (int x = 1; x < w; ++x) {
        int depth = 0;
        if (x % (w / 24) == 0)
            depth = 2 * h / 3;
        else if (x % (w / 48) == 0)
            depth = h / 3;
        else if (x % (w / 96) == 0)
            depth = h / 6;
        if (depth > 0)
            painter.drawLine(x, 0, x, depth);
    }
    // The bar takes the lower third: with a height of 24 it starts at 16, where the hour ticks
    // end.
    const int top = 2 * h / 3;
    painter.fillRect(QRect(QPoint(0, top), QPoint(w, h)), OffColour);
    if (LineSteps) {
        for (const auto& [start, end] : TimelineGeometry::OnRanges(LineSteps()))
            painter.fillRect(QRect(QPoint(TimelineGeometry::XOfMinute(start, w), top),
                                   QPoint(TimelineGeometry::XOfMinute(end, w), h)),
                             OnColour);
    }
    // Painted last, over the ranges. A drag to the left gives a first x above the second, so the
    // ends are sorted.
    if (band_) {
        const int from = std::min(band_->first, band_->second);
        const int to = std::max(band_->first, band_->second);
        painter.fillRect(QRect(QPoint(from, top), QPoint(to, h)), bandColour_);
    }
}

void DayTimeline::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    grabMouse();
    emit MouseDown(day_, event->button(), event->position().toPoint().x());
}

void DayTimeline::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    emit MouseMove(day_, at.x(), at.y());
}

void DayTimeline::mouseReleaseEvent(QMouseEvent* event) {
    // The grab taken at the press ends before the signal, so the slots of MouseUp run without it.
    releaseMouse();
    emit MouseUp(day_, event->position().toPoint().x());
}

// QWidget's own handler would call mousePressEvent and start another drag, so it is not called
// here.
void DayTimeline::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit DoubleClick(day_);
}

void DayTimeline::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit MouseLeave(day_);
}

} // namespace tess
