#pragma once

#include "workstation/core/SiteDatabaseActions.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

// The site module as the site life cycle's database actions. A drop that could not even
// attach the file is told apart by the database client's own reason: only a file that does
// not exist lets the site leave the list.
class TdmSiteDatabaseActions : public SiteDatabaseActions {
public:
    // `settings` gives the location, user and password the site module uses.
    TdmSiteDatabaseActions(TdmSite& site, TdmSite::SettingsProvider settings)
        : site_(site), settings_(std::move(settings)) {}

    SiteDropResult DropSiteDatabase(const QString& fileName) override;
    void SetControllersUserCode(const QString& code) override;

private:
    TdmSite& site_;
    TdmSite::SettingsProvider settings_;
};

} // namespace tess
