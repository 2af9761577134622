#pragma once

#include <QString>

namespace tess {

// The program's version values, fixed by the build: "CompanyName", "ProductName",
// "ProductVersion", "LegalCopyright" (also "FileVersion"); an empty text for any other name.
// Returned by value, so callers need no copy.
QString GetVersionInfoValue(const QString& valueName);

// The operating-system version test of the workstation; every supported system passes it.
bool IsWindowsVistaOrLater();

} // namespace tess
