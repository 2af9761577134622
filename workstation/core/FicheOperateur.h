#pragma once

#include "workstation/core/DefaultRights.h"

#include <QSqlDatabase>
#include <QString>

namespace tess {

// The operator record of a session or of a lookup: a plain value, filled from
// `T_OPERATEURS_OPR` by `TdmApplication::LoadOperator`. It holds no rights: every check reads
// them (`HasRight`).
struct FicheOperateur {
    qint32 Id = 0;              // OPR_ID
    QString Name;               // OPR_NOM
    QString EncipheredPassword; // OPR_MDP as stored (PasswordCipher), empty when none
    qint32 Type = 0;            // OPR_GROUPE AND 15: rights type 1 to 4
    QString Code;               // OPR_CODE
    QString LinkedSite;         // OPR_SITE as text, or the linked site's name once resolved
    qint32 SectorMask = 0;      // SECTEURS, -1 = every sector

    // The rights of an operator type as GROUP_RIGHTS holds them. Throws
    // "FicheOperateur::GetGroupRights" with the database failure nested.
    static RightsMap GetGroupRights(const QSqlDatabase& cnxApplication, qint32 type);
    // All values of the operator, for the operator editor: its type's group rights for types
    // 1 to 3, else its own RIGHTS rows. Operator 1 gets no special treatment here. Throws
    // "FicheOperateur::GetRights" with the database failure nested.
    static RightsMap GetRights(const QSqlDatabase& cnxApplication, const FicheOperateur& record);
};

} // namespace tess
