/*
 * Converts between pixels and minutes of a day line, in integer arithmetic that rounds down. A
 * hover goes through MoveX, HoverMinute and HoverText in that order, while a press goes straight
 * to PressMinute, which snaps for itself.
 */
#include "workstation/schedules/TimelineGeometry.h"

#include <algorithm>

namespace tess {

int TimelineGeometry::Snap(int x, int resolution) {
    // 0 switches snapping off; every x is a multiple of 1 (the rounding rule would add one).
    if (resolution <= 1)
        return x;
    const int r = x % resolution;
    // With resolution 6, x = 8 leaves 2 and falls back to 6, while x = 9 leaves 3 and moves up to
    // 12.
    return r < resolution / 2 ? x - r : x + resolution - r;
}

int TimelineGeometry::PressMinute(int x, int resolution, int width) {
    if (x >= width - 1)
        return EndOfLine;
    // Snapping comes before the conversion, so the grid is in pixels: 8 at resolution 6 becomes 6,
    // which is minute 15 on 576 pixels.
    return std::max(0, Snap(x, resolution)) * EndOfLine / width;
}

int TimelineGeometry::MoveX(int x, int resolution, int width) {
    return Snap(x >= width - 1 ? width : x, resolution);
}

int TimelineGeometry::HoverMinute(int x, int width) {
    const int minute = std::max(0, x * EndOfLine / width);
    return minute > EndOfLine - 1 ? EndOfLine : minute;
}

QString TimelineGeometry::HoverText(int minute) {
    if (minute >= EndOfLine)
        return QStringLiteral("Minuit");
    return QStringLiteral("%1:%2").arg(minute / 60).arg(minute % 60, 2, 10, QLatin1Char('0'));
}

QString TimelineGeometry::RangeText(int start, int end) {
    const QString from =
        HoverText(start).replace(QStringLiteral("Minuit"), QStringLiteral("24:00"));
    if (end >= EndOfLine)
        return from + QStringLiteral(" - ");
    return from + QStringLiteral(" - ") + HoverText(end);
}

std::vector<std::pair<int, int>> TimelineGeometry::OnRanges(const std::list<TPasHoraire>& steps) {
    std::vector<std::pair<int, int>> ranges;
    int openedAt = 0;
    bool open = false;
    bool hadOn = false;
    for (const TPasHoraire& step : steps) {
        if (step.on) {
            // A second on before any off moves the start: on 60, on 120, off 180 gives only (120,
            // 180).
            openedAt = step.minute;
            open = true;
            hadOn = true;
        } else if (open) {
            ranges.emplace_back(openedAt, step.minute);
            open = false;
        } else if (!hadOn) {
            // An off before any on closes a range from the start of the line.
            ranges.emplace_back(0, step.minute);
            // Set here too, so that a further off is ignored instead of adding another range from
            // 0.
            hadOn = true;
        }
    }
    if (open)
        ranges.emplace_back(openedAt, EndOfLine);
    return ranges;
}

} // namespace tess
