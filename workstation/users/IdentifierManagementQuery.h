#pragma once

#include "workstation/sitedb/SiteOperator.h"
#include "workstation/users/IdentifierListQuery.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QSqlDatabase>

namespace tess {

class TdmSite;

// The management dialog's filter, read, texts and rules, without a screen.
class IdentifierManagementQuery {
public:
    // "Attributions": 0 "Non filtré", 1 "Attribués", 2 "Libre".
    enum Assignment { Unfiltered = 0, Assigned = 1, Free = 2 };

    struct Filter {
        bool bySectors = false;
        qint32 sectors = 0; // the ticked sectors (sector n is bit n - 1)
        int assignment = Unfiltered;
        bool byStatus = false;
        int status = 0;
        bool byType = false;
        int type = 0;
        bool byDate = false;
        QDate start;
        QDate end;
    };

    // Every identifier but personal codes with its holder; for an operator other than operator 1
    // always within his own sectors (the identifier list's sector rule), the ticked sectors
    // narrowing within them; then assignment, status, type and creation days. The days are
    // bound as the start day's midnight and the midnight after the end day, so the end day is
    // included whole whatever the workstation's date format.
    static IdentifierListQuery::Statement Build(const Filter& filter, const SiteOperator& op);
    // The number of identifiers other than personal codes. 0 or the failure code.
    static int CountAll(QSqlDatabase& db, qint32& total);
    // The mask of the ticked sector ids; false when an id lies outside 1 to 32 (it is left out).
    static bool MaskOf(const QList<qint32>& sectorIds, qint32& mask);
    // The creation time in the workstation's short formats; the date alone at exactly midnight.
    static QString CreatedText(const QDateTime& created, const QLocale& locale = QLocale());
    // The end field after the start changed, and after the end was chosen or left.
    static QDate EndAfterStartChange(const QDate& start) { return start; }
    static QDate EndAfterEndChosen(const QDate& start, const QDate& end) {
        return end < start ? start : end;
    }
    struct Deletion {
        int deleted = 0;
        // Held by a user by now (given since the grid was read): left to him.
        QList<qint32> kept;
        // A delete failed; the ids after it were not tried.
        bool failed = false;
    };
    // Deletes those of `ids` that are free (`DeleteFreeIdentifier`, as the identifier list's
    // "Supprimer"), in order, and stops at the first failure; one deleted meanwhile is passed
    // over.
    static Deletion DeleteAll(TdmSite& site, const QList<qint32>& ids);
};

} // namespace tess
