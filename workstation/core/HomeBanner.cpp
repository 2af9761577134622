/*
 * Tries three places for the banner in turn: centred, beside the title, then below it.
 */
#include "workstation/core/HomeBanner.h"

#include <algorithm>

namespace tess {

QPoint HomeBanner::Place(int panelWidth, const QSize& banner, const QRect& title) {
    const QPoint centred((panelWidth - banner.width()) / 2, Top);
    if (title.isEmpty() || !QRect(centred, banner).adjusted(-Gap, 0, 0, 0).intersects(title))
        return centred;
    const int besideTitle = title.x() + title.width() + Gap;
    // Panel 800, banner 300, title from 20 to 260: centred starts at 250, too close, so the banner
    // moves to 284.
    if (besideTitle + banner.width() + Gap <= panelWidth)
        return {besideTitle, Top};
    return {std::max(0, centred.x()), title.y() + title.height() + Gap / 2};
}

} // namespace tess
