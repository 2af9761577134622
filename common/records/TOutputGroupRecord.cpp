/*
 * Describes the output group tables, columns and limits to TGroupRecord, which the constructor
 * hands them to.
 */
#include "common/records/TOutputGroupRecord.h"

namespace tess {

// The null entry sits where the reader groups name their sector column; output groups have none.
const TGroupRecord::Kind& TOutputGroupRecord::Description() {
    static const Kind kind{
        TTableCode::tcOutputGroups,
        100,
        "T_GRP_SORTIES_GRS",
        "GRS_ID",
        "GRS_LIBELLE",
        "GRS_VALIDE",
        nullptr,
        "TJ_GRS_VXM",
        "GRS_ID",
        "VXM_ID",
        "VXM_OUT",
        MemberRule::OutputMask,
        33,
        43,
        "Num. groupe de sorties : ",
        204,
    };
    return kind;
}

TOutputGroupRecord::TOutputGroupRecord(QSqlDatabase db, int controller, QSqlDatabase memberDb)
    : TGroupRecord(Description(), db, controller, memberDb) {}

} // namespace tess
