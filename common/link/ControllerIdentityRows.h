#pragma once

#include "common/link/TControllerIdentity.h"

#include <QSqlDatabase>
#include <QString>

namespace tess {

// Loading controller identities from the site tables CENTRALES, CONNEXION and IDENTIFICATION.
// Plain reads on a connection the caller owns, so that the link itself stays free of the
// database and the loading is testable on its own.
class ControllerIdentityRows {
public:
    // Which reads failed; each failure leaves what was read before it, and the next read runs.
    struct LoadResult {
        bool centralesOk = true;
        bool connexionOk = true;
        bool identificationOk = true;
        bool Ok() const { return centralesOk && connexionOk && identificationOk; }
    };

    // The targets of the live update and of the command frame: every identity cleared; the
    // controllers of CENTRALES present with their label; with a CONNEXION row, controller i
    // kept only when letter i of CENT_TCP_IP and the first letter of DEMARRAGE are not 'N'
    // (a CENT_TCP_IP shorter than ten letters is a failed read); the login values from
    // IDENTIFICATION; last, any controller not complete for TCP dropped. Each read runs in its
    // own transaction.
    static LoadResult LoadTargets(QSqlDatabase db, TControllerIdentities& identities);

    // The identities of the transfer window from CENTRALES alone: every identity cleared, then
    // each controller of the table present with its label, codes (the user code is the session
    // operator's), model, version, network address, port (0 when not a number) and key text.
    static bool LoadFromCentrales(QSqlDatabase db, const QString& operatorCode,
                                  TControllerIdentities& identities);
};

} // namespace tess
