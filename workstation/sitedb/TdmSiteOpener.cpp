#include "workstation/sitedb/TdmSiteOpener.h"

#include "workstation/sitedb/TdmSite.h"

namespace tess {

int TdmSiteOpener::OpenSite(const QString& fileName) {
    return site_.OpenSite(fileName);
}

int TdmSiteOpener::CloseSite() {
    return site_.CloseSite();
}

} // namespace tess
