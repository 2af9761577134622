#pragma once

#include "common/link/TControllerRecordHeader.h"
#include "common/records/TNumberedTableRecord.h"

#include <QByteArray>

namespace tess {

// The frame that removes one record from a controller: a write head announcing a body of one
// byte, then that byte 0 (04, table code, index high, index low, 00, 01, 00). Sent with the
// standard login to every target when a list deletes a family, sector, anti-passback zone or
// reader group. Users have their own deletion (the head alone, with the user-delete login).
class TDeleteRecord {
public:
    static constexpr int Size = 7;

    // The frame of record `index` of the table; the index is cut to its 16 bits.
    static QByteArray Frame(TTableCode code, int index);
    // The frame of the row numbered `number` in a numbered table, with the table's own index
    // rule (families: the number itself; the other tables: the number less 1).
    static QByteArray ForNumber(const TNumberedTableRecord::Kind& kind, int number);
};

} // namespace tess
