#pragma once

#include <QString>

namespace tess {

// Why a site database was or was not dropped. Only `Dropped` and `FileMissing` let the site
// leave the list: a server that is down or a refused password says nothing about the file.
enum class SiteDropOutcome { Dropped, FileMissing, InUse, Unreachable };

struct SiteDropResult {
    SiteDropOutcome outcome = SiteDropOutcome::Unreachable;
    // The database client's text when the file could not be reached.
    QString message;
};

// What the site life cycle needs of the site database module beyond opening and closing a site
// (`SiteOpener`). The site module sits above this library; the workstation hands over its
// adapter (`TdmSiteDatabaseActions`), tests a real one or a fake.
class SiteDatabaseActions {
public:
    virtual ~SiteDatabaseActions() = default;
    // Closes the open site, then drops the named site database.
    virtual SiteDropResult DropSiteDatabase(const QString& fileName) = 0;
    // Writes the operator's code into `COD_UTIL` of every controller identification row of the
    // open site.
    virtual void SetControllersUserCode(const QString& code) = 0;
};

} // namespace tess
