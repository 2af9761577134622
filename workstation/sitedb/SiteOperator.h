#pragma once

#include <QtGlobal>
#include <functional>

namespace tess {

// The operator of the open session as the named site operations see him: whose rows the
// filtered lists show. The workstation hands it over through a provider asked at every call,
// so that a new login applies to the next list without telling the site module.
struct SiteOperator {
    // The operator that sees every row whatever his mask.
    static constexpr qint32 Administrator = 1;

    qint32 id = 0;
    // Sector n is bit n - 1; -1 is every sector. Only its 32 bits count.
    qint32 sectorMask = 0;

    bool SeesEverySector() const { return id == Administrator; }
};

using SiteOperatorProvider = std::function<SiteOperator()>;

} // namespace tess
