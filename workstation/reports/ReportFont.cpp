/*
 * Picks one typeface from the installed families and builds the report fonts on it.
 */
#include "workstation/reports/ReportFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace tess {

QString ReportFont::Family() {
    // Worked out on the first call and kept for the run; that call needs the GUI application
    // object, as it reads the font database.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        if (families.contains(QStringLiteral("Arial"), Qt::CaseInsensitive))
            return QStringLiteral("Arial");
        return QStringLiteral("Liberation Sans");
    }();
    return family;
}

QFont ReportFont::Font(double pointSize, bool bold, bool underline) {
    QFont font(Family());
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

} // namespace tess
