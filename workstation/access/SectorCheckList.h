#pragma once

#include "workstation/core/TdmApplication.h"

#include <QtGlobal>

class QListWidget;

namespace tess {

// The sector check list of the edition windows: one checkable item per sector the operator
// sees, the sector's id in the item's data. Only the listed sectors are ever shown or changed;
// the bits of the others stay as they were in the row's mask.
class SectorCheckList {
public:
    // Fills `list` with `sectors` (label with id), every item unchecked, and makes it at least
    // as wide as its widest item. Throws
    // std::out_of_range for an id outside 1 to 32 (an error of the data).
    static void Fill(QListWidget& list, const TextObjectList& sectors);
    // Checks each item whose bit is set in `mask`.
    static void Show(QListWidget& list, qint32 mask);
    // `mask` with the bit of every listed sector taken from its check mark.
    static qint32 Apply(const QListWidget& list, qint32 mask);
    // The bits of every listed sector.
    static qint32 ListedMask(const QListWidget& list);
    static bool AnyChecked(const QListWidget& list);
    static qint32 SectorOf(const QListWidget& list, int row);
};

} // namespace tess
