#pragma once

#include "common/firebird/FirebirdAdmin.h"
#include "workstation/sitedb/SiteSchemaSettings.h"

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace tess {

// The site database files: the check of a site file name, the search of a free name, the
// creation of a new site database with its whole schema, and its removal. `TdmSite` calls these
// with the settings of `TdmApplication::GetDatabaseSettings` (location = server prefix and data
// folder, user, deciphered password); nothing here shows a message.
class SiteDatabaseFiles {
public:
    // Site files are "S" + a number from 0 to 65534 + ".FDB".
    static constexpr int NameCount = 65535;

    // A site file name as the application database stores it: a bare "S<digits>.FDB" (letter
    // case aside), no folder, no server prefix. Everything that opens, creates or drops a site
    // database by a name read from `SITES.BASE` checks it here first, so that a crafted row
    // cannot reach another database such as the application database itself.
    static bool IsValidSiteFileName(const QString& fileName);

    // "S" + number + ".FDB".
    static QString SiteFileName(int number);
    // The connection string of a site file: location (which may end with a separator or not)
    // followed by the file name.
    static QString SitePath(const QString& location, const QString& fileName);

    // Tells whether a database can be attached, and why not (tests replace it).
    using AttachProbe = std::function<FirebirdAdmin::Result(const QString& path)>;

    // Tries the names in an order drawn from `generator`, each at most once: a name that a
    // database answers to is taken, one whose file does not exist is the result (full path);
    // any other failure, or every name taken, ends the search with false.
    static bool DrawNewSiteFileName(const QString& location, const QString& user,
                                    const QString& password, QString& path,
                                    QRandomGenerator& generator = *QRandomGenerator::global());
    static bool DrawNewSiteFileName(const QString& location, const AttachProbe& probe,
                                    QString& path, QRandomGenerator& generator);

    // Draws a free name, creates the file (page size 16384, ISO8859_1, dialect 3) and runs the
    // whole creation script on `connection` (a QIBASE connection that `TdmSite` owns, with its
    // connect options set), which stays connected to the new database. `fileName` receives the
    // bare name as soon as a name was drawn, even when the creation fails; it is untouched when
    // no name is free. A failing statement stops the script and leaves what ran before it.
    static bool CreateSiteDatabase(QSqlDatabase& connection, const QString& location,
                                   const QString& user, const QString& password, int languageOffset,
                                   QString& fileName, const SiteSchemaSettings& settings,
                                   QRandomGenerator& generator = *QRandomGenerator::global());

    // Attaches to the named site file and drops it. Returns 1 when dropped, else 0; `connected`
    // is 1 when the attachment succeeded (a refused drop), 0 when it did not or the name is not
    // a site file name.
    static int DropSiteDatabase(const QString& location, const QString& fileName,
                                const QString& user, const QString& password, int& connected);
};

} // namespace tess
