/*
 * Empties the parameter tables of both shared record sites and forges controller answers for the
 * parsers. Clearing goes through the RecordSites singleton, so the first call may create the two
 * databases.
 */
#include "tests/records/ParameterTableSites.h"

#include "common/link/TControllerRecordHeader.h"

namespace tess::test {

bool ParameterTableSites::Clear() {
    static const char* const tables[] = {
        "SECTEURS",
        "T_ANTIPASSBACK_APB",
        "T_FAMILLES_FAM",
        "T_INFOS_UTILISATEURS_IFU",
        "T_UTILISATEURS_UTI",
        "T_BADGES_BDG",
        "T_PAS_UTILISATEURS_PAU",
        "T_HORAIRES_UTILISATEURS_HRU",
        "T_PAS_AUTOMATISMES_PAA",
        "T_HORAIRES_AUTOMATISMES_HRA",
        "T_PAS_FERIES_PAF",
        "T_JOURS_FERIES_FER",
    };
    RecordSites& sites = RecordSites::Instance();
    if (!sites.Ready())
        return false;
    // The first refused DELETE ends the work and leaves the remaining tables as they were, so
    // callers have to assert the result.
    for (QSqlDatabase* db : {&sites.Source(), &sites.Target()}) {
        for (const char* table : tables) {
            if (!RecordSites::Exec(*db, QStringLiteral("DELETE FROM ") + QLatin1String(table)))
                return false;
        }
    }
    return true;
}

// The body length comes from the body given, and the index is the one on the wire: the answer for
// schedule 9 carries index 8.
QByteArray ParameterTableSites::Answer(int code, int index, const QByteArray& body) {
    TControllerRecordHeader head;
    head.operation = opReadRecord;
    head.tableCode = static_cast<std::uint8_t>(code);
    head.index = static_cast<std::uint16_t>(index);
    head.bodyLength = static_cast<std::uint16_t>(body.size());
    return head.ToBytes() + body;
}

} // namespace tess::test
