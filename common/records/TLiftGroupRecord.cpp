/*
 * Supplies the tables, columns and byte rule with which the shared group record code handles lift
 * groups.
 */
#include "common/records/TLiftGroupRecord.h"

namespace tess {

const TGroupRecord::Kind& TLiftGroupRecord::Description() {
    // Static because the base class keeps a reference to it for the life of each record.
    static const Kind kind{
        TTableCode::tcLiftGroups,
        100,
        "T_GRP_ASCENSEURS_GRA",
        "GRA_ID",
        "GRA_LIBELLE",
        "GRA_VALIDE",
        "GRA_SOCIETE",
        "TJ_GRA_LEC",
        "GRA_ID",
        "LEC_ID",
        "GRS_ID",
        MemberRule::OutputGroup,
        34,
        34,
        "Num. groupe ascenseur : ",
        302,
    };
    return kind;
}

TLiftGroupRecord::TLiftGroupRecord(QSqlDatabase db, int controller, QSqlDatabase memberDb)
    : TGroupRecord(Description(), db, controller, memberDb) {}

} // namespace tess
