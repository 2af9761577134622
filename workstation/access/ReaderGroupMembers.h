#pragma once

#include "common/records/TRecordRow.h"
#include "workstation/sitedb/SiteOperator.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace tess {

class TdmSite;

// A reader the reader group editor offers in its grid.
struct OfferedReader {
    qint32 number = 0; // NUM_LECT
    qint32 controller = 0;
    qint32 bus = 0;
    QString label;

    // Within its controller: the module address and the reader of the module.
    qint32 ModuleAddress() const { return (number % 16) / 2; }
    qint32 ModuleReader() const { return number % 2; }
};

// One member row of a reader group: a reader under a user schedule (0: none).
struct ReaderGroupMember {
    qint32 reader = 0;
    qint32 schedule = 0;

    bool operator==(const ReaderGroupMember&) const = default;
};

// The member rows of a reader group and the group's controller records, without a screen.
class ReaderGroupMembers {
public:
    // A reader is offered unless the operator is filtered, his mask is not 0 and the reader's
    // sectors (low 32 bits) share none with it: one common sector is enough, looser than the
    // list, which wants every member inside the operator's sectors.
    static bool IsOffered(qint64 readerMask, const SiteOperator& op);
    // The offered readers by number. 0 or the failure code of SiteOperationSupport.
    static int ReadOfferedReaders(QSqlDatabase& db, const SiteOperator& op,
                                  QList<OfferedReader>& readers);
    // The group's member rows; a NULL schedule reads as 0. 0 or the failure code.
    static int ReadMembers(QSqlDatabase& db, qint32 group, QList<ReaderGroupMember>& members);
    // Replaces the group's member rows: the site module's deletion, then one bound insert per
    // member, all on `ConnexionSite`, inside the transaction the caller holds there.
    static bool Rewrite(TdmSite& site, qint32 group, const QList<ReaderGroupMember>& members);

    // The member rows as the record builder reads them.
    static TRecordRows Rows(qint32 group, const QList<ReaderGroupMember>& members);
    // The 92-byte record of group row `group` (GRL_ID, label, validity, sectors) for controller
    // 1 to 10: the slots of that controller's readers only. Throws on an empty validity letter.
    static QByteArray Frame(const TRecordRow& group, const QList<ReaderGroupMember>& members,
                            int controller);
};

} // namespace tess
