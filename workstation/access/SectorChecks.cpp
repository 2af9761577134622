/*
 * Turns sector ids into mask bits and compares a row's mask with an operator's to settle what he
 * may change.
 */
#include "workstation/access/SectorChecks.h"

#include <stdexcept>

namespace tess {

quint32 SectorChecks::Bit(qint32 id) {
    if (id < FirstSector || id > LastSector)
        throw std::out_of_range("SectorChecks::Bit");
    // The shift is unsigned because id 32 sets the top bit.
    return quint32(1) << (id - 1);
}

bool SectorChecks::MayChange(qint32 rowMask, const SiteOperator& op) {
    if (op.SeesEverySector())
        return true;
    const quint32 row = quint32(rowMask);
    const quint32 mine = quint32(op.sectorMask);
    // With mine 0b0110, row 0b0010 passes, row 0b1010 fails on its bit 3, and a row of 0 fails the
    // first test.
    return (row & mine) != 0 && (row & ~mine) == 0;
}

bool SectorChecks::MayLeaveNoSector(LastSectorRule rule, const SiteOperator& op) {
    switch (rule) {
    case LastSectorRule::RefusedUnlessAllSectors:
        return op.sectorMask == -1;
    case LastSectorRule::RefusedUnlessOperator1:
        return op.SeesEverySector();
    case LastSectorRule::Allowed:
        return true;
    }
    return false;
}

} // namespace tess
