/*
 * Answers queries for version values by comparing the name, case included, with fixed keys and
 * returning text set at build time. ProductVersion and FileVersion share one value; an unknown
 * name gives a null string.
 */
#include "common/VersionInfo.h"

namespace tess {

QString GetVersionInfoValue(const QString& valueName) {
    if (valueName == QLatin1String("CompanyName"))
        return QStringLiteral(TESSALINE_COMPANY_NAME);
    if (valueName == QLatin1String("ProductName"))
        return QStringLiteral(TESSALINE_PRODUCT_NAME);
    if (valueName == QLatin1String("ProductVersion") || valueName == QLatin1String("FileVersion"))
        return QStringLiteral(TESSALINE_VERSION);
    if (valueName == QLatin1String("LegalCopyright"))
        return QStringLiteral(TESSALINE_LEGAL_COPYRIGHT);
    return QString();
}

bool IsWindowsVistaOrLater() {
    return true;
}

} // namespace tess
