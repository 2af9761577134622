#pragma once

#include "workstation/core/SiteOpener.h"

namespace tess {

class TdmSite;

// The site module as the operator session's site opener: the session lives in the core
// library, which cannot link this one, so the workstation hands `Session` this adapter over
// `dmSite`.
class TdmSiteOpener : public SiteOpener {
public:
    explicit TdmSiteOpener(TdmSite& site) : site_(site) {}

    int OpenSite(const QString& fileName) override;
    QString LastOpenFailure() const override;
    int CloseSite() override;

private:
    TdmSite& site_;
};

} // namespace tess
