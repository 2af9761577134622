#pragma once

#include <QSize>

class QMdiSubWindow;
class QWidget;

namespace tess {

// Sizes a window once it has built its components (at its first show): its client area
// becomes at least what its layout needs, its own least size and `least` (its designed size),
// and that becomes its least size, so the operator cannot shrink it below it either. In an MDI
// frame the frame is sized around the client area, and a frame already higher keeps its height
// (the home window gives the list windows the whole height of its area).
//
// A window of fixed size stays fixed, at that size.
//
// A top-level window's layout alone does not do it: a least size set by hand (a designed size
// made the least one) replaces the layout's, and pages built at the first show come later.
class WindowFit {
public:
    // The least client area of `client`: its layout's minimum, its own least size and `least`.
    static QSize LeastClient(const QWidget& client, const QSize& least);
    // Makes `client` at least `LeastClient`; `frame`, when there is one, fits around it.
    static void Fit(QWidget& client, QMdiSubWindow* frame, const QSize& least);
};

} // namespace tess
