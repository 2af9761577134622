#pragma once

#include "common/records/TGroupRecord.h"

namespace tess {

// The reader group record (table 0x0D, transfer function 5 "Groupes de lecteurs", 255 records):
// which readers of the controller belong to the group, each under an optional user schedule.
class TReaderGroupRecord : public TGroupRecord {
public:
    static const Kind& Description();

    // `memberDb`: the connection of the member statements (the site's second connection).
    TReaderGroupRecord(QSqlDatabase db, int controller, QSqlDatabase memberDb = QSqlDatabase());
};

} // namespace tess
