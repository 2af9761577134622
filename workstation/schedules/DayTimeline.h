#pragma once

#include "workstation/schedules/TPasHoraire.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <list>
#include <optional>

namespace tess {

// One day line of the schedule editor (`Image1` to `Image8`, 576 × 24, `Tag` = day line):
// paints its ticks, its bar in the background colour and its on ranges in the on colour, from
// the steps `LineSteps` gives, plus the rubber band of a drag under way. Mouse events go to the
// editor as signals carrying the day line. During a drag the line grabs the mouse, and the
// editor clamps x to the line, so the drag never leaves it.
class DayTimeline : public QWidget {
    Q_OBJECT
public:
    DayTimeline(int day, QWidget* parent);

    int Day() const { return day_; }
    std::function<std::list<TPasHoraire>()> LineSteps;
    QColor OnColour = Qt::yellow;
    QColor OffColour = Qt::blue;

    // The band from `fromX` to `toX` in `colour`, or none.
    void SetRubberBand(std::optional<std::pair<int, int>> band, const QColor& colour);

signals:
    void MouseDown(int day, Qt::MouseButton button, int x);
    void MouseMove(int day, int x, int y);
    void MouseUp(int day, int x);
    void MouseLeave(int day);
    void DoubleClick(int day);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int day_;
    std::optional<std::pair<int, int>> band_;
    QColor bandColour_;
};

} // namespace tess
