#pragma once

#include <QString>

namespace tess {

// Section `Centralisation` of Tessaline.ini: which site the centralisation service serves.
// `folder` is the data folder; the file is folder + "Tessaline.ini".

// Writes DatabasePath = folder and DatabaseSite = siteFile; false on any error.
bool WriteCentralisationIni(const QString& folder, const QString& siteFile);

// 1 when the stored DatabasePath or DatabaseSite differs from the given ones (exact,
// case-sensitive; missing keys read as empty), 0 when both are equal, -1 when the file cannot
// be read.
int ReadCentralisationIni(const QString& folder, const QString& siteFile);

// Reads DatabasePath and DatabaseSite (missing keys read as empty); false when the file cannot
// be read, the two texts then unchanged.
bool ReadCentralisationSite(const QString& folder, QString& databasePath, QString& databaseSite);

// The path of Tessaline.ini in a folder given with or without its last separator.
QString TessalineIniPath(const QString& folder);

} // namespace tess
