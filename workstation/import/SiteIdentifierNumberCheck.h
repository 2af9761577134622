#pragma once

#include "workstation/import/IdentifierNumberCheck.h"

namespace tess {

class TdmSite;

// Asks the site for each number (`TdmSite::IsIdentifierOwnedByOther` with user 0): one query
// per number, always the site's current rows. For a preview or a single record.
class SiteIdentifierNumberCheck : public IdentifierNumberCheck {
public:
    explicit SiteIdentifierNumberCheck(TdmSite& site) : site_(site) {}

    bool Exists(const QString& number, bool& exists) override;

private:
    TdmSite& site_;
};

} // namespace tess
