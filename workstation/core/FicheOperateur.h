#pragma once

#include <QString>

namespace tess {

// The operator record of a session or of a lookup: a plain value, filled from
// `T_OPERATEURS_OPR` by `TdmApplication::LoadOperator`.
struct FicheOperateur {
    qint32 Id = 0;              // OPR_ID
    QString Name;               // OPR_NOM
    QString EncipheredPassword; // OPR_MDP as stored (PasswordCipher), empty when none
    qint32 Type = 0;            // OPR_GROUPE AND 15: rights type 1 to 4
    QString Code;               // OPR_CODE
    QString LinkedSite;         // OPR_SITE as text, or the linked site's name once resolved
    qint32 SectorMask = 0;      // SECTEURS, -1 = every sector
};

} // namespace tess
