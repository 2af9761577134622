#pragma once

#include <QList>

namespace tess {

// One sector of the list on the operator editor's sector tab: its id (1 to 32) and whether it
// is checked.
struct TSectorCheck {
    qint32 Id = 0;
    bool Checked = false;
};

// The operator's sector mask `SECTEURS`: -1 = every sector, else bit (id - 1) set for each
// allowed sector of the linked site.
class TSectorMask {
public:
    static constexpr qint32 AllSectors = -1;

    // Exactly the bits of the checked sectors, even when every listed sector is checked (-1 is
    // written only where no site limits the operator); 0 when none is checked. An id outside 1
    // to 32 has no bit and adds nothing.
    static qint32 FromChecks(const QList<TSectorCheck>& sectors);
    // Whether the mask allows the sector: every sector for -1, else its bit; never for an id
    // outside 1 to 32.
    static bool Allows(qint32 mask, qint32 sectorId);
};

} // namespace tess
