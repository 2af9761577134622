#pragma once

#include "workstation/core/SiteOpener.h"

namespace tess::test {

// A site module that opens and closes every site it is asked for, for the window tests that
// do not look at the site database.
class AlwaysOpenSites : public SiteOpener {
public:
    int OpenSite(const QString&) override { return 1; }
    int CloseSite() override { return 1; }
};

} // namespace tess::test
