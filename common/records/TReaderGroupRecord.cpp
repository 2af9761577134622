/*
 * Describes the reader group tables, columns and limits to TGroupRecord, which the constructor
 * hands them to.
 */
#include "common/records/TReaderGroupRecord.h"

namespace tess {

// Entries are positional: HRU_ID, after NUM_LECT, is the schedule column that goes with the
// ReaderSchedule rule.
const TGroupRecord::Kind& TReaderGroupRecord::Description() {
    static const Kind kind{
        TTableCode::tcReaderGroups,
        255,
        "T_GRP_LECTEURS_GRL",
        "GRL_ID",
        "GRL_LIBELLE",
        "GRL_VALIDE",
        "GRL_SOCIETE",
        "TJ_GRL_LEC",
        "GRL_ID",
        "NUM_LECT",
        "HRU_ID",
        MemberRule::ReaderSchedule,
        31,
        42,
        "Num. groupe de lecteurs : ",
        202,
    };
    return kind;
}

TReaderGroupRecord::TReaderGroupRecord(QSqlDatabase db, int controller, QSqlDatabase memberDb)
    : TGroupRecord(Description(), db, controller, memberDb) {}

} // namespace tess
