/*
 * Measures the translated title in the window's own font made bold.
 */
#include "common/WindowTitleWidth.h"

#include "common/texts/TextTranslation.h"

#include <QFontMetrics>
#include <QWidget>

namespace tess {

int TitleFittingWidth(const QWidget& window) {
    QFont bold = window.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(TextTranslation::Localised(window.windowTitle())) +
           TitleBarChrome;
}

// A larger minimum is kept: with 400 set and 250 needed, it stays 400.
void FitWidthToTitle(QWidget& window) {
    window.setMinimumWidth(qMax(window.minimumWidth(), TitleFittingWidth(window)));
}

} // namespace tess
