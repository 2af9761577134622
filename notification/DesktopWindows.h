#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

namespace tess {

// The frames of the other windows on the screen, as the X server knows them: the windows the
// window manager lists (each with its decorations), or, without a window manager, the top-level
// windows shown. Minimised windows, windows of other desktops, the desktop's background and
// panels are left out, as is `own`. Empty on a display other than X11 (offscreen, Wayland).
class DesktopWindows {
public:
    static QList<QRect> OtherFrames(WId own);
};

} // namespace tess
