#pragma once

#include "workstation/sitedb/SiteOperator.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <optional>

namespace tess {

// A reader offered by the enrolment dialogs' reader box.
struct EnrollerReader {
    qint32 numLect = 0;
    QString label;
};

// A badge read by a site reader in enrol mode, as the centralisation stored it.
struct EnrolEvent {
    qint64 id = 0;
    QString number;
};

// The site database reads of the site enroller, on the site connection (`ConnexionSite`). Each
// returns 0 or the failure code of `SiteOperationSupport`.
class SiteEnrollerQueries {
public:
    // The readers of LECTEURS sorted by label, without those whose VALIDE is "N"; with
    // `sectorFilter`, an operator other than operator 1 gets only the readers whose SOCIETE,
    // taken as a 32-bit integer, meets his mask.
    static int ReadReaders(QSqlDatabase db, bool sectorFilter, const SiteOperator& op,
                           QVector<EnrollerReader>& readers);
    // The highest EVEN_ID of the event table, 0 when it holds no event.
    static int LastEventId(QSqlDatabase db, qint64& id);
    // The first enrol event of reader `numLect` above `after`, in id order, or none. The order
    // makes each event come once and in turn: without it a later event could move the bound
    // past an earlier one, which would then never be read.
    static int NextEnrolEvent(QSqlDatabase db, qint32 numLect, qint64 after,
                              std::optional<EnrolEvent>& event);
    // The number of an enrol event is handed on only as 1 to 16 digits: it comes from a
    // controller and ends up packed as digits.
    static bool IsEnrolNumber(const QString& number);
};

} // namespace tess
