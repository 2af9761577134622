/*
 * Packs checked sectors into a 32-bit mask and tests one sector against it.
 */
#include "workstation/operators/TSectorMask.h"

namespace tess {

namespace {

bool IsSectorId(qint32 id) {
    return id >= 1 && id <= 32;
}

// Sector 32 is the sign bit of the stored integer.
quint32 BitOf(qint32 id) {
    // The shift is unsigned so that bit 31, for sector 32, is well defined. Sectors 1 and 3 give 1
    // and 4, together a mask of 5.
    return quint32(1) << (id - 1);
}

} // namespace

qint32 TSectorMask::FromChecks(const QList<TSectorCheck>& sectors) {
    quint32 mask = 0;
    for (const TSectorCheck& sector : sectors)
        if (sector.Checked && IsSectorId(sector.Id))
            mask |= BitOf(sector.Id);
    return qint32(mask);
}

bool TSectorMask::Allows(qint32 mask, qint32 sectorId) {
    if (!IsSectorId(sectorId))
        return false;
    return mask == AllSectors || (quint32(mask) & BitOf(sectorId)) != 0;
}

} // namespace tess
