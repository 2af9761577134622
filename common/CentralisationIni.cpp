/*
 * Stores and reads back, in one ini section, the data folder and the site file. Writing and
 * comparing turn any exception into their failure result, while the plain reader lets exceptions
 * reach its caller.
 */
#include "common/CentralisationIni.h"

#include "common/platform/IniFile.h"

#include <QDir>

namespace tess {

namespace {
const QString Section = QStringLiteral("Centralisation");
}

QString TessalineIniPath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("Tessaline.ini"));
}

bool WriteCentralisationIni(const QString& folder, const QString& siteFile) {
    try {
        // The gateway's settings program writes other sections of the same file.
        return IniFile::Update(TessalineIniPath(folder), [&](IniFile& ini) {
            ini.WriteString(Section, QStringLiteral("DatabasePath"), folder);
            ini.WriteString(Section, QStringLiteral("DatabaseSite"), siteFile);
        });
    } catch (...) {
        return false;
    }
}

int ReadCentralisationIni(const QString& folder, const QString& siteFile) {
    try {
        IniFile ini(TessalineIniPath(folder));
        // A failed load and an exception both give -1, so an unreadable file never passes for an
        // equal one.
        if (!ini.Load())
            return -1;
        const QString storedPath = ini.ReadString(Section, QStringLiteral("DatabasePath"));
        const QString storedSite = ini.ReadString(Section, QStringLiteral("DatabaseSite"));
        // The texts are compared as written, not as paths: a stored `/data` differs from a given
        // `/data/`, though both lead to the same ini file.
        return (storedPath != folder || storedSite != siteFile) ? 1 : 0;
    } catch (...) {
        return -1;
    }
}

bool ReadCentralisationSite(const QString& folder, QString& databasePath, QString& databaseSite) {
    IniFile ini(TessalineIniPath(folder));
    if (!ini.Load())
        return false;
    databasePath = ini.ReadString(Section, QStringLiteral("DatabasePath"));
    databaseSite = ini.ReadString(Section, QStringLiteral("DatabaseSite"));
    return true;
}

} // namespace tess
