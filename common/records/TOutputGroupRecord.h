#pragma once

#include "common/records/TGroupRecord.h"

namespace tess {

// The output group record (table 0x13, transfer function 6 "Sorties ascenseurs", 100 records):
// which outputs of each input/output module of the controller belong to the group; it has no sector
// mask, so bytes 18 to 21 travel as 0 and are ignored when read.
class TOutputGroupRecord : public TGroupRecord {
public:
    static const Kind& Description();

    // `memberDb`: the connection of the member statements (the site's second connection).
    TOutputGroupRecord(QSqlDatabase db, int controller, QSqlDatabase memberDb = QSqlDatabase());
};

} // namespace tess
