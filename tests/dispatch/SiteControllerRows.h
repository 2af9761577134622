#pragma once

#include "common/link/TControllerIdentity.h"
#include "tests/sitedb/TempSiteDatabase.h"

#include <QString>

namespace tess::test {

// The site rows that make controllers the targets of a dispatch: CENTRALES, IDENTIFICATION and
// the one CONNEXION row. Each returns false with the site's LastError on failure.
inline bool InsertCentralesRow(TempSiteDatabase& site, int number, const QString& label) {
    return site.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (?, ?)",
                     {number, label});
}

inline bool InsertIdentificationRow(TempSiteDatabase& site, int number,
                                    const TControllerIdentity& identity) {
    return site.Exec("INSERT INTO IDENTIFICATION (NUM_CENT, COD_DISTANT, COD_UTIL,"
                     " REFERENCE, VERSION_, ADRESSE_IP, PORT, ENCRYPT)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                     {number, identity.COD_DISTANT, identity.COD_UTIL, identity.REFERENCE,
                      identity.VERSION_, identity.ADRESSE_IP, identity.PORT, identity.ENCRYPT});
}

inline bool ReplaceConnexionRow(TempSiteDatabase& site, const QString& demarrage,
                                const QString& letters) {
    return site.Exec("DELETE FROM CONNEXION") &&
           site.Exec("INSERT INTO CONNEXION (DEMARRAGE, CENT_TCP_IP) VALUES (?, ?)",
                     {demarrage, letters});
}

} // namespace tess::test
