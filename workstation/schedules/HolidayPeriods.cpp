/*
 * Reads and replaces the stored periods of a holiday group and builds the group's record from
 * them. Read and BuildRecord both go through ReadRows, so the editor and the record see the same
 * order. BuildRecord takes the periods from the database, so edits must have gone through Rewrite
 * before they appear in it.
 */
#include "workstation/schedules/HolidayPeriods.h"

#include "common/records/THolidayGroupRecord.h"
#include "common/records/TRecordFrame.h"
#include "common/records/TRecordRowSet.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"
#include "workstation/schedules/MemberRewrite.h"

namespace tess {

TRecordRows HolidayPeriods::ReadRows(QSqlDatabase db, qint32 group) {
    return TRecordRowSet::Read(db,
                               QStringLiteral("SELECT FER_ID, PAF_DEBUT, PAF_FIN, PAF_REP FROM "
                                              "T_PAS_FERIES_PAF WHERE FER_ID=? "
                                              "ORDER BY PAF_DEBUT, PAF_FIN"),
                               {group}, THolidayGroupRecord::InfoIndex);
}

QList<THolidayPeriod> HolidayPeriods::Read(QSqlDatabase db, qint32 group) {
    QList<THolidayPeriod> periods;
    for (const TRecordRow& row : ReadRows(db, group))
        periods.append({row.value(QStringLiteral("PAF_DEBUT")).toDate(),
                        row.value(QStringLiteral("PAF_FIN")).toDate(),
                        row.value(QStringLiteral("PAF_REP")).toInt() != 0});
    return periods;
}

// An empty list only deletes, leaving the group without periods. The values of each row follow the
// order of the columns in the INSERT.
bool HolidayPeriods::Rewrite(QSqlDatabase db, qint32 group, const QList<THolidayPeriod>& periods) {
    QList<QVariantList> rows;
    for (const THolidayPeriod& period : periods)
        rows.append({group, period.start, period.end, period.renewable ? 1 : 0});
    return RewriteMembers(
        db, QStringLiteral("DELETE FROM T_PAS_FERIES_PAF WHERE FER_ID=?"), {group},
        QStringLiteral("INSERT INTO T_PAS_FERIES_PAF (FER_ID, PAF_DEBUT, PAF_FIN, PAF_REP)"
                       " VALUES (?, ?, ?, ?)"),
        rows);
}

QByteArray HolidayPeriods::BuildRecord(QSqlDatabase db, const TRecordRow& row,
                                       TForm_Maj_Auto_Centrales& live) {
    const qint32 group = row.value(QStringLiteral("FER_ID")).toInt();
    const TRecordBody body = THolidayGroupRecord::BodyFromRows(row, ReadRows(db, group));
    // Groups count from 1 and the frame from 0: group 1 is passed as 0.
    const QByteArray frame = TRecordFrame::Build(THolidayGroupRecord::Code, group - 1, body);
    // Set last, so an exception from the read or the packing leaves the former label in place.
    live.RecordLabel = row.value(QStringLiteral("FER_LIBELLE")).toString();
    return frame;
}

} // namespace tess
