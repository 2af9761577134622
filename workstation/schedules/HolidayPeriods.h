#pragma once

#include "common/records/TRecordRow.h"
#include "workstation/schedules/THolidayPeriod.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>

namespace tess {

class TForm_Maj_Auto_Centrales;

// The stored periods of one holiday group (`T_PAS_FERIES_PAF`) and the group's record. The
// table has no order column: periods are read by start, then end, the order in which the
// record takes its first 20, so the periods sent are the first ones the editor shows.
class HolidayPeriods {
public:
    static constexpr int MaxPeriods = 100;
    static constexpr int RecordLength = 168;

    // The group's period rows (FER_ID, PAF_DEBUT, PAF_FIN, PAF_REP) by start, then end.
    // Throws TRecordError when the read fails.
    static TRecordRows ReadRows(QSqlDatabase db, qint32 group);
    static QList<THolidayPeriod> Read(QSqlDatabase db, qint32 group);
    // Replaces the group's periods: delete and inserts in one transaction on `db` (joined when
    // `db` holds one), values bound. A refused statement rolls everything back, so the group
    // keeps its stored periods; false then.
    static bool Rewrite(QSqlDatabase db, qint32 group, const QList<THolidayPeriod>& periods);
    // The group record (168 bytes) from the group row `row` (columns upper case) and the stored
    // periods; sets the live update's `RecordLabel`. Throws on a read or packing failure.
    static QByteArray BuildRecord(QSqlDatabase db, const TRecordRow& row,
                                  TForm_Maj_Auto_Centrales& live);
};

} // namespace tess
