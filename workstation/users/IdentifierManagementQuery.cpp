/*
 * Serves the identifier management dialog: it narrows the identifier list's select by the chosen
 * filter, counts the identifiers, and deletes a selection while sorting out why a delete was
 * refused. `Build` starts from `IdentifierListQuery::Build`, so its statement has the same columns
 * and can be read by `IdentifierListQuery::Read`. `MaskOf` turns ticked sector ids into the mask
 * form that the filter's `sectors` holds. `DeleteAll` asks the database about an identifier only
 * after its delete was refused.
 */
#include "workstation/users/IdentifierManagementQuery.h"

#include "common/ProgramLanguage.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tess {

namespace {

using Support = SiteOperationSupport;

constexpr int kSectorCount = 32;

// What holds an identifier that a delete refused.
enum { HolderNone, HolderUser, HolderGone, HolderUnknown };

// The join starts from the identifier, which separates the cases: no row means the identifier is
// gone, a row with a null NUMERO means no existing user holds it, and a row with a number means a
// user does. An identifier whose UTI_ID names a missing user therefore counts as `HolderNone`.
int HolderOf(QSqlDatabase db, qint32 id) {
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT T_UTILISATEURS_UTI.NUMERO FROM T_BADGES_BDG "
                                      "LEFT OUTER JOIN T_UTILISATEURS_UTI ON "
                                      "(T_UTILISATEURS_UTI.NUMERO = T_BADGES_BDG.UTI_ID) "
                                      "WHERE T_BADGES_BDG.BDG_ID = ?")))
        return HolderUnknown;
    query.addBindValue(id);
    if (!query.exec())
        return HolderUnknown;
    // A fetch that failed says nothing of the identifier: it is not taken for gone.
    const bool found = query.next();
    const int holder = !found && query.lastError().isValid() ? HolderUnknown
                       : !found                              ? HolderGone
                       : query.value(0).isNull()             ? HolderNone
                                                             : HolderUser;
    query.finish();
    return holder;
}

} // namespace

IdentifierListQuery::Statement IdentifierManagementQuery::Build(const Filter& filter,
                                                                const SiteOperator& op) {
    // The list's select with the operator's own sector line (none for operator 1), unsorted.
    IdentifierListQuery::Statement s = IdentifierListQuery::Build(-1, 0, op);
    if (filter.bySectors) {
        // The same rule with the ticked sectors: any operator id but 1 gives the line.
        const SiteOperator ticked{0, filter.sectors};
        // Added to the operator's own sector line, not put in its place: both must hold, so
        // ticking a sector outside his mask cannot widen what he sees. A filtered operator's
        // statement then carries eight sector values, his four first.
        s.lines << IdentifierListQuery::SectorLine(ticked, s.values);
    }
    // Only UTI_ID is tested, so an identifier whose user row is gone is listed as assigned,
    // although `HasHolder` is false for it.
    if (filter.assignment == Assigned)
        s.lines << QStringLiteral(" AND T_BADGES_BDG.UTI_ID IS NOT NULL");
    else if (filter.assignment == Free)
        s.lines << QStringLiteral(" AND T_BADGES_BDG.UTI_ID IS NULL");
    if (filter.byStatus) {
        s.lines << QStringLiteral(" AND (T_BADGES_BDG.BDG_STATUT = ?) ");
        s.values << filter.status;
    }
    if (filter.byType) {
        s.lines << QStringLiteral(" AND (T_BADGES_BDG.BDG_TYPE = ?) ");
        s.values << filter.type;
    }
    if (filter.byDate) {
        s.lines << QStringLiteral(" AND (T_BADGES_BDG.BDG_DATE_CREATION BETWEEN ? AND ?) ");
        // With 5 March as both start and end, the bounds are 5 March 00:00 and 6 March 00:00, so
        // one created at 23:59 on the 5th is found.
        s.values << QDateTime(filter.start, QTime(0, 0))
                 << QDateTime(filter.end.addDays(1), QTime(0, 0));
    }
    return s;
}

// Neither the operator's sectors nor the filter enter this count. `total` is left as it was on
// failure.
int IdentifierManagementQuery::CountAll(QSqlDatabase& db, qint32& total) {
    QSqlQuery query(db);
    if (!db.isOpen() ||
        !query.exec(QStringLiteral("select count(*) from T_BADGES_BDG "
                                   "WHERE T_BADGES_BDG.BDG_TYPE<>3")) ||
        !query.next())
        return Support::FailureCode(query.lastError());
    total = query.value(0).toInt();
    query.finish();
    return Support::Success;
}

// Ids 1 and 3 give mask 5; ids 1 and 40 give mask 1 and false. The bits are gathered unsigned
// because sector 32 takes the top bit, which makes the returned mask negative.
bool IdentifierManagementQuery::MaskOf(const QList<qint32>& sectorIds, qint32& mask) {
    quint32 bits = 0;
    bool valid = true;
    for (const qint32 id : sectorIds) {
        if (id < 1 || id > kSectorCount) {
            valid = false;
            continue;
        }
        bits |= quint32(1) << (id - 1);
    }
    mask = qint32(bits);
    return valid;
}

QString IdentifierManagementQuery::CreatedText(const QDateTime& created, const QLocale& locale) {
    if (created.time() == QTime(0, 0))
        return locale.toString(created.date(), ProgramLanguage::DateFormat(locale));
    return locale.toString(created.date(), ProgramLanguage::DateFormat(locale)) + QLatin1Char(' ') +
           locale.toString(created.time(), QLocale::ShortFormat);
}

// The delete comes first and the holder is looked up only after a refusal, so an identifier
// assigned in the meantime is noticed. For ids 4, 5 and 6 with 5 held by a user, the result is two
// deleted, 5 kept and `failed` false.
IdentifierManagementQuery::Deletion IdentifierManagementQuery::DeleteAll(TdmSite& site,
                                                                         const QList<qint32>& ids) {
    Deletion result;
    for (const qint32 id : ids) {
        if (site.DeleteFreeIdentifier(id)) {
            ++result.deleted;
            continue;
        }
        // Refused: held by a user by now, gone already, or the delete failed.
        const int holder = HolderOf(site.ConnexionSite(), id);
        if (holder == HolderUser) {
            // A held identifier is an expected outcome and does not end the run.
            result.kept << id;
        } else if (holder != HolderGone) {
            // Either nobody holds it, so the delete itself went wrong, or the holder could not be
            // read; in both cases the remaining ids are left alone.
            result.failed = true;
            break;
        }
    }
    return result;
}

} // namespace tess
