#include "workstation/events/TdmSiteDatabaseActions.h"

#include "common/firebird/FirebirdAdmin.h"
#include "workstation/sitedb/SiteDatabaseFiles.h"

namespace tess {

SiteDropResult TdmSiteDatabaseActions::DropSiteDatabase(const QString& fileName) {
    int connected = 0;
    if (site_.DropSiteDatabase(fileName, connected) == 1)
        return {SiteDropOutcome::Dropped, QString()};
    if (connected == 1)
        return {SiteDropOutcome::InUse, QString()};
    // Not even attached: a name that is no site file is never probed, and among the others only
    // a missing file may be forgotten.
    if (!SiteDatabaseFiles::IsValidSiteFileName(fileName))
        return {SiteDropOutcome::Unreachable, QString()};
    const SiteConnectionSettings settings = settings_ ? settings_() : SiteConnectionSettings();
    const FirebirdAdmin::Result probe = FirebirdAdmin::ProbeAttach(
        SiteDatabaseFiles::SitePath(settings.location, fileName), settings.user, settings.password);
    if (probe.failure == FirebirdAdmin::Failure::FileMissing)
        return {SiteDropOutcome::FileMissing, QString()};
    if (probe.ok || probe.failure == FirebirdAdmin::Failure::InUse)
        return {SiteDropOutcome::InUse, QString()};
    return {SiteDropOutcome::Unreachable, probe.message};
}

void TdmSiteDatabaseActions::SetControllersUserCode(const QString& code) {
    site_.SetControllersUserCode(code);
}

} // namespace tess
