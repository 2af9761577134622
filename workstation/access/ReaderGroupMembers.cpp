/*
 * Moves a reader group's membership between the database, the editor and the controller records.
 * The two reads fill the editor's grid, `Rewrite` stores the edited members, and `Frame` builds a
 * controller's record from the member list in memory, without reading the tables again. The same
 * list can therefore serve the rewrite and the frame of each controller.
 */
#include "workstation/access/ReaderGroupMembers.h"

#include "common/records/TReaderGroupRecord.h"
#include "common/records/TRecordFrame.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

#include <QSqlQuery>

namespace tess {

bool ReaderGroupMembers::IsOffered(qint64 readerMask, const SiteOperator& op) {
    if (!SiteOperationSupport::IsFiltered(op) || op.sectorMask == 0)
        return true;
    // With an operator mask of 6, a reader of mask 4 is offered and one of mask 1 is not. A reader
    // of mask 0 shares no sector and is left out too.
    return (quint32(readerMask) & quint32(op.sectorMask)) != 0;
}

int ReaderGroupMembers::ReadOfferedReaders(QSqlDatabase& db, const SiteOperator& op,
                                           QList<OfferedReader>& readers) {
    readers.clear();
    QSqlQuery query(db);
    return SiteOperationSupport::Select(
        query,
        QStringLiteral("SELECT NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE, SOCIETE FROM LECTEURS"
                       " ORDER BY NUM_LECT"),
        {}, [&](const QSqlQuery& row) {
            // The sectors are tested here and not in the select, so `IsOffered` stays the one
            // place that holds the rule.
            if (IsOffered(row.value(4).toLongLong(), op))
                readers.append({row.value(0).toInt(), row.value(1).toInt(), row.value(2).toInt(),
                                row.value(3).toString()});
            return true;
        });
}

int ReaderGroupMembers::ReadMembers(QSqlDatabase& db, qint32 group,
                                    QList<ReaderGroupMember>& members) {
    // Emptied before the select, so a failed read does not leave the members of an earlier group.
    members.clear();
    QSqlQuery query(db);
    return SiteOperationSupport::Select(
        query, QStringLiteral("SELECT NUM_LECT, HRU_ID FROM TJ_GRL_LEC WHERE GRL_ID = ?"), {group},
        [&](const QSqlQuery& row) {
            members.append({row.value(0).toInt(), row.value(1).toInt()});
            return true;
        });
}

bool ReaderGroupMembers::Rewrite(TdmSite& site, qint32 group,
                                 const QList<ReaderGroupMember>& members) {
    // The deletion comes first so that the inserts do not meet the group's old rows. After a false
    // result the caller must roll back, or the group may keep only part of its members.
    if (!site.DeleteReaderGroupMembers(group))
        return false;
    QSqlQuery query(site.ConnexionSite());
    for (const ReaderGroupMember& member : members) {
        if (!SiteOperationSupport::IsSuccess(SiteOperationSupport::Execute(
                query,
                QStringLiteral(
                    "INSERT INTO TJ_GRL_LEC (GRL_ID, NUM_LECT, HRU_ID) VALUES (?, ?, ?)"),
                {group, member.reader, member.schedule})))
            return false;
    }
    return true;
}

TRecordRows ReaderGroupMembers::Rows(qint32 group, const QList<ReaderGroupMember>& members) {
    TRecordRows rows;
    // The keys repeat the column names of `TJ_GRL_LEC`, so rows built in memory have the shape of
    // rows read from the table.
    for (const ReaderGroupMember& member : members)
        rows.append(TRecordRow{{QStringLiteral("GRL_ID"), group},
                               {QStringLiteral("NUM_LECT"), member.reader},
                               {QStringLiteral("HRU_ID"), member.schedule}});
    return rows;
}

QByteArray ReaderGroupMembers::Frame(const TRecordRow& group,
                                     const QList<ReaderGroupMember>& members, int controller) {
    // The id serves both the member rows and the frame, so `group` must carry GRL_ID.
    const qint32 id = group.value(QStringLiteral("GRL_ID")).toInt();
    // The record builder needs no connection to build a body from rows.
    const TReaderGroupRecord record(QSqlDatabase(), controller);
    // The frame numbers groups from 0: group 1 is sent as 0. The full member list is passed each
    // time, and the record made for `controller` picks out its own readers.
    return TRecordFrame::Build(record.Code(), id - 1,
                               record.BodyFromRows(group, Rows(id, members)));
}

} // namespace tess
