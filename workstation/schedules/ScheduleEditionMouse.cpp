// The mouse on the day lines of the schedule editor: painting by drag, the hover texts and the
// double click into the time slot dialog.
#include "workstation/schedules/DayTimeline.h"
#include "workstation/schedules/ScheduleEditionWindow.h"
#include "workstation/schedules/TdlgPlageHoraireEdition.h"
#include "workstation/schedules/TimelineGeometry.h"

#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

namespace tess {

// Starts a drag whose state ImageMouseMove and ImageMouseUp use. The start is kept twice: as a
// minute for the steps and as an x for the rubber band. Days count from 1, the line array from 0.
void ScheduleEditionWindow::ImageMouseDown(int day, Qt::MouseButton button, int x) {
    DayTimeline* line = Images[day - 1];
    const int w = line->width();
    startMinute_ = TimelineGeometry::PressMinute(x, Resolution, w);
    // The last pixel stands for the end of the line: with a width of 576, a press at 575 anchors
    // the band at 576, so that it reaches the edge.
    const int anchor = x < w - 1 ? std::max(0, TimelineGeometry::Snap(x, Resolution)) : w;
    anchorX_ = anchor;
    currentX_ = anchor;
    dragging_ = true;
    // Any button but the right one paints on; the right one paints off.
    paintingOn_ = button != Qt::RightButton;
}

void ScheduleEditionWindow::ImageMouseMove(int day, int x, int y) {
    DayTimeline* line = Images[day - 1];
    const int w = line->width();
    lastMouse_ = QPoint(x, y);
    // The line holds the mouse during a drag: x is kept on it.
    const int snapped = std::clamp(TimelineGeometry::MoveX(x, Resolution, w), 0, w);
    if (dragging_) {
        currentX_ = snapped;
        line->SetRubberBand(std::make_pair(anchorX_, currentX_),
                            paintingOn_ ? OnColour : OffColour);
    }
    // Taken from the snapped x, not the raw one, so the text names the minute at the edge of the
    // band.
    const int minute = TimelineGeometry::HoverMinute(snapped, w);
    // Both labels are placed in the coordinates of tabGrille, so the line's origin is mapped to it
    // first.
    const QPoint origin = line->mapTo(tabGrille, QPoint(0, 0));
    edMouse->setText(TimelineGeometry::HoverText(minute));
    edMouse->move(origin.x() + snapped - edMouse->width() / 2, origin.y() - edMouse->height());
    edMouse->show();
    edMouse->raise();
    int start = 0;
    int end = 0;
    if (model_.FindRangeAt(day, minute, start, end)) {
        lbPlage->setText(TimelineGeometry::RangeText(start, end));
        lbPlage->adjustSize();
        lbPlage->move(origin.x() + w + 8, origin.y() + 5);
        lbPlage->show();
    } else {
        lbPlage->hide();
    }
}

void ScheduleEditionWindow::ImageMouseLeave(int) {
    edMouse->hide();
    lbPlage->hide();
}

void ScheduleEditionWindow::ImageMouseUp(int day, int x) {
    // The release that ends a double click arrives with no drag under way and must not paint.
    if (!dragging_)
        return;
    dragging_ = false;
    DayTimeline* line = Images[day - 1];
    const int endMinute = TimelineGeometry::PressMinute(x, Resolution, line->width());
    // A drag to the left ends before it starts: from 600 to 480 is painted as 480 to 600.
    const int from = std::min(startMinute_, endMinute);
    const int to = std::max(startMinute_, endMinute);
    line->SetRubberBand(std::nullopt, OnColour);
    // A click that stays on one minute changes nothing, so the first click of a double click
    // leaves the steps alone.
    if (from == to)
        return;
    PaintingChanged();
    if (paintingOn_)
        model_.PaintOnRange(day, from, to);
    else
        model_.PaintOffRange(day, from, to);
    DrawDayTimeline(day);
    if (!FillStepGrid())
        StepLimitReached();
}

void ScheduleEditionWindow::ImageDblClick(int day) {
    dragging_ = false;
    DayTimeline* line = Images[day - 1];
    const QPoint cursor = QCursor::pos();
    // The double click signal carries no x, so the last move gives it. The product comes first:
    // dividing first would give 0 at every x short of the line's end.
    const int minute = lastMouse_.x() * TimelineGeometry::EndOfLine / line->width();
    int start = 0;
    int end = 0;
    if (!model_.FindRangeAt(day, minute, start, end))
        return;
    TdlgPlageHoraireEdition dialog(this, Context().messages);
    dialog.move(cursor);
    dialog.SetSlotStart(start);
    dialog.SetSlotEnd(end);
    if (RunSlotDialog(dialog) == QDialog::Accepted) {
        StepsChanged = true;
        // The old range goes first, since painting on alone could not shorten it: 480 to 720 cut
        // to 540 to 600 would keep its old ends.
        model_.RemoveRangeSteps(day, start, end);
        model_.PaintOnRange(day, dialog.StartMinute(), dialog.EndMinute());
    }
    DrawDayTimeline(day);
    if (!FillStepGrid())
        StepLimitReached();
}

} // namespace tess
