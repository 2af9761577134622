#pragma once

#include "common/records/TGroupRecord.h"

namespace tess {

// The lift group record (table 0x14, transfer function 7 "Groupes ascenseurs", 100 records): for
// each reader of the controller, the output group it drives.
class TLiftGroupRecord : public TGroupRecord {
public:
    static const Kind& Description();

    // `memberDb`: the connection of the member statements (the site's second connection).
    TLiftGroupRecord(QSqlDatabase db, int controller, QSqlDatabase memberDb = QSqlDatabase());
};

} // namespace tess
