#pragma once

#include "workstation/sitedb/SiteOperator.h"

#include <QtGlobal>

namespace tess {

// What an edition window lets happen to the last checked sector of its row.
enum class LastSectorRule {
    RefusedUnlessAllSectors, // refused unless the operator's mask is -1
    RefusedUnlessOperator1,  // refused unless the operator is operator 1
    Allowed,
};

// The sector rules of the edition windows: sector n is bit n - 1 of a mask.
class SectorChecks {
public:
    static constexpr qint32 FirstSector = 1;
    static constexpr qint32 LastSector = 32;

    // The bit of sector `id`; throws std::out_of_range outside 1 to 32 (an error of the data).
    static quint32 Bit(qint32 id);
    // An operator may change a row when the row's sectors meet his and lie inside them;
    // operator 1 may change every row.
    static bool MayChange(qint32 rowMask, const SiteOperator& op);
    // Whether the operator may leave the row without any sector.
    static bool MayLeaveNoSector(LastSectorRule rule, const SiteOperator& op);
};

} // namespace tess
