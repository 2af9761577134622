#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace tess {

// Where the notification window goes on a desktop without a notification area, where nothing
// keeps it on top and it must not hide another window's buttons: the free place nearest to the
// bottom right of the work area (the place it takes beside a notification area), else none
// (the window is then shown minimised). Plain geometry, no screen: the caller gives the work
// area, the window's frame size and the frames of the other windows shown.
class WindowPlacement {
public:
    struct Place {
        // No place free: the window is shown minimised.
        bool minimised = false;
        // The frame's top left corner otherwise.
        QPoint topLeft;
    };

    // The place at the bottom right of the work area, `right` and `bottom` pixels from its edges.
    static QPoint BottomRight(const QRect& area, const QSize& frame, int right, int bottom);

    // The free place nearest to BottomRight: inside the work area and overlapping none of the
    // other windows' frames. The places tried are the bottom right one and those whose edges
    // touch the work area's or another window's edges (a free place, if any, is always found
    // among them once slid against such edges).
    static Place Find(const QRect& area, const QSize& frame, const QList<QRect>& others, int right,
                      int bottom);
};

} // namespace tess
