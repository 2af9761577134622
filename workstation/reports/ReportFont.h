#pragma once

#include <QFont>
#include <QString>

namespace tess {

// The reports' typeface: Arial, or its metric twin Liberation Sans where Arial is not installed
// (same widths, so the columns hold the same texts).
class ReportFont {
public:
    static QString Family();
    static QFont Font(double pointSize, bool bold = false, bool underline = false);
};

} // namespace tess
