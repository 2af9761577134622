/*
 * Reads the site's readers and a lift group's members, and replaces those members. Both reads
 * clear their list first, and each reports failure through its result, so the list is meaningful
 * only after true.
 */
#include "workstation/access/LiftGroupReaders.h"

#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

namespace {
using Support = SiteOperationSupport;
} // namespace

bool LiftGroupReaders::ReadReaders(QSqlDatabase& db, QList<LiftReader>& readers) {
    readers.clear();
    QSqlQuery query(db);
    return Support::IsSuccess(Support::Select(
        query,
        QStringLiteral("SELECT NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE FROM LECTEURS "
                       "ORDER BY NUM_LECT"),
        {}, [&readers](const QSqlQuery& row) {
            // Values are taken by position: the SELECT's column order must match the field order
            // of LiftReader.
            readers.append({row.value(0).toInt(), row.value(1).toInt(), row.value(2).toInt(),
                            row.value(3).toString()});
            return true;
        }));
}

bool LiftGroupReaders::ReadMembers(QSqlDatabase& db, qint32 group,
                                   QList<LiftGroupMember>& members) {
    members.clear();
    QSqlQuery query(db);
    return Support::IsSuccess(Support::Select(
        query, QStringLiteral("SELECT LEC_ID, GRS_ID FROM TJ_GRA_LEC WHERE GRA_ID = ?"), {group},
        [&members](const QSqlQuery& row) {
            members.append({row.value(0).toInt(), row.value(1).toInt()});
            return true;
        }));
}

// Deletes the old rows, then inserts the new ones, stopping at the first failure. The old rows are
// gone by then, so the caller must roll back its transaction to get them back. An empty list
// simply empties the group.
bool LiftGroupReaders::WriteMembers(TdmSite& site, qint32 group,
                                    const QList<LiftGroupMember>& members) {
    if (!site.DeleteLiftGroupMembers(group))
        return false;
    QSqlQuery query(site.ConnexionSite());
    for (const LiftGroupMember& member : members) {
        if (!Support::IsSuccess(Support::Execute(
                query,
                QStringLiteral("INSERT INTO TJ_GRA_LEC (GRA_ID, LEC_ID, GRS_ID) VALUES (?,?,?)"),
                {group, member.reader, member.outputGroup})))
            return false;
    }
    return true;
}

} // namespace tess
