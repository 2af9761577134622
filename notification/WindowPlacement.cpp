/*
 * Finds a position by pairing candidate left edges with candidate top edges and keeping the free
 * corner closest to the preferred one. It holds no state, so the result depends on the arguments
 * alone.
 */
#include "notification/WindowPlacement.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace tess {

// Uses x plus width because QRect::right() is one pixel less. An area 1920 wide from 0, a frame of
// 460 and a margin of 5 give x = 1455.
QPoint WindowPlacement::BottomRight(const QRect& area, const QSize& frame, int right, int bottom) {
    return {area.x() + area.width() - frame.width() - right,
            area.y() + area.height() - frame.height() - bottom};
}

WindowPlacement::Place WindowPlacement::Find(const QRect& area, const QSize& frame,
                                             const QList<QRect>& others, int right, int bottom) {
    const QPoint preferred = BottomRight(area, frame, right, bottom);
    // Lefts and tops to try: the preferred place's, the work area's edges and each side of every
    // other window.
    QList<int> xs{preferred.x(), area.left(), area.x() + area.width() - frame.width()};
    QList<int> ys{preferred.y(), area.top(), area.y() + area.height() - frame.height()};
    for (const QRect& other : others) {
        xs << other.x() + other.width() << other.x() - frame.width();
        ys << other.y() + other.height() << other.y() - frame.height();
    }
    std::optional<QPoint> best;
    int bestDistance = 0;
    for (int x : xs)
        for (int y : ys) {
            const QRect place(QPoint(x, y), frame);
            // A frame larger than the area fails here for each candidate, so the result is then
            // minimised.
            if (!area.contains(place))
                continue;
            if (std::any_of(others.begin(), others.end(),
                            [&](const QRect& other) { return other.intersects(place); }))
                continue;
            const int distance = std::abs(x - preferred.x()) + std::abs(y - preferred.y());
            // On equal distances the earlier candidate stays; the preferred corner, tried first at
            // distance 0, wins whenever it is free.
            if (!best || distance < bestDistance) {
                best = QPoint(x, y);
                bestDistance = distance;
            }
        }
    if (!best)
        return {true, preferred};
    return {false, *best};
}

} // namespace tess
