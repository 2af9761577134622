#pragma once

#include "tests/sitedb/TempSiteDatabase.h"

#include <QStringList>

namespace tess::test {

// Turns a new site database back into one of the schemas that earlier programs left in the
// field, with a few rows to upgrade: users 1 (the default one), 2 and 3; controllers 1 and 2;
// readers 0, 1 and 64; two SITES rows; one CONNEXION row unless told otherwise.
class OlderSiteSchema {
public:
    static constexpr int Users = 3;
    static constexpr int Readers = 3;
    static constexpr int Controllers = 2;
    static constexpr int SitesRows = 2;

    // The objects of a new database that the oldest schema lacks besides `VERSION` and
    // `CLE_QUORVANE`, and that the upgrade creates.
    static QStringList UpgradeObjects();
    // The objects of a new database that only the creation script makes.
    static QStringList NewDatabaseOnlyObjects();

    // The sample rows (no CONNEXION row when `connexionRows` is 0).
    static bool Populate(TempSiteDatabase& site, int connexionRows = 1);
    // Without `VERSION`, the supervision tables and their triggers, the filter table with its
    // sequence and trigger, the tables only new databases get, and `CLE_QUORVANE`.
    static bool MakeOldest(TempSiteDatabase& site);
    // Without `CLE_QUORVANE` only.
    static bool MakeIntermediate(TempSiteDatabase& site);
};

} // namespace tess::test
