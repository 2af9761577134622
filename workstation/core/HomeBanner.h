#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tess {

// Where the home window's banner ("TESSALINE") stands over its panel: centred, 25 pixels from
// the top, unless the page title at the top left reaches into it; it then stands right of the
// title, or below it where the panel is too narrow for both on one line (the minimum width in
// a language of long titles).
class HomeBanner {
public:
    static constexpr int Top = 25;
    static constexpr int Gap = 24;

    static QPoint Place(int panelWidth, const QSize& banner, const QRect& title);
};

} // namespace tess
