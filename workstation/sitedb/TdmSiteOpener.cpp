/*
 * Forwards the session's open and close calls to the referenced site; the failure text comes from
 * `SiteAttachFailure`, not from `site_`.
 */
#include "workstation/sitedb/TdmSiteOpener.h"

#include "workstation/sitedb/SiteAttachFailure.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

int TdmSiteOpener::OpenSite(const QString& fileName) {
    return site_.OpenSite(fileName);
}

QString TdmSiteOpener::LastOpenFailure() const {
    return SiteAttachFailure::Last();
}

int TdmSiteOpener::CloseSite() {
    return site_.CloseSite();
}

} // namespace tess
