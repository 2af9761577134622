/*
 * Strips a new site database down to an earlier schema with DROP and ALTER statements, and fills
 * it with a few rows. MakeOldest() and MakeIntermediate() are alternatives: both drop
 * CLE_QUORVANE, so the second to run would fail. Populate() names no column that they remove.
 * Failures are reported to googletest and also returned as false.
 */
#include "tests/sitedb/OlderSiteSchema.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace tess::test {

namespace {

// Stops at the first failing statement, leaving the database partly changed.
bool Run(TempSiteDatabase& site, const QStringList& statements) {
    for (const QString& sql : statements)
        if (!site.Exec(sql)) {
            // ADD_FAILURE does not end the test, so callers still need the returned false.
            ADD_FAILURE() << sql.toStdString() << ": " << site.LastError().toStdString();
            return false;
        }
    return true;
}

} // namespace

// FieldSiteDatabase also reads this list to decide which tables its Old kind lacks, so a table
// added here disappears there too. MakeOldest() must drop each name separately.
QStringList OlderSiteSchema::UpgradeObjects() {
    return {"T_UTILISATEURS_SUP", "T_LECTEURS_SUP",  "T_MODULES_SUP",       "T_HISTORIQUE_FIL",
            "GEN_FILTRES_ID",     "UTILISATEURS_BI", "UTILISATEURS_APB_BI", "LECTEURS_BI",
            "CENTRALES_BI",       "FILTRES_BI"};
}

QStringList OlderSiteSchema::NewDatabaseOnlyObjects() {
    return {"T_PARAM_EVENEMENTS_PEV", "T_RAPPORTS_RAP", "GEN_RAPPORTS_ID", "RAPPORTS_BI"};
}

// User 1 is not inserted because a new database already has it.
bool OlderSiteSchema::Populate(TempSiteDatabase& site, int connexionRows) {
    const QDateTime first(QDate(2011, 3, 14), QTime(9, 30, 0));
    bool ok = site.Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (?, ?)",
                        {2, QStringLiteral("Durand")}) &&
              site.Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (?, ?)",
                        {3, QStringLiteral("Martin")}) &&
              site.Exec("INSERT INTO CENTRALES (CONFIG_NUM) VALUES (?)", {1}) &&
              site.Exec("INSERT INTO CENTRALES (CONFIG_NUM) VALUES (?)", {2});
    // Integer division picks the controller: readers 0 and 1 give 0 + 1 = 1, reader 64 gives 1 + 1
    // = 2.
    for (const int reader : {0, 1, 64})
        ok = ok && site.Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, LIBELLE) "
                             "VALUES (?, ?, ?)",
                             {reader, reader / 64 + 1, QStringLiteral("Porte %1").arg(reader)});
    ok = ok &&
         site.Exec("INSERT INTO SITES (SITE, DATE_CREATION) VALUES (?, ?)",
                   {QStringLiteral("Entrepôt"), first}) &&
         site.Exec("INSERT INTO SITES (SITE, DATE_CREATION) VALUES (?, ?)",
                   {QStringLiteral("Annexe"), first.addDays(1)});
    for (int i = 0; i < connexionRows; ++i)
        ok = ok && site.Exec("INSERT INTO CONNEXION (RESEAU) VALUES (?)", {QStringLiteral("U")});
    // Once `ok` is false no further insert runs, so LastError() still belongs to the statement
    // that failed.
    EXPECT_TRUE(ok) << site.LastError().toStdString();
    return ok;
}

// Removes everything in UpgradeObjects() and NewDatabaseOnlyObjects(), then the two columns; a new
// entry in either list needs its DROP here.
bool OlderSiteSchema::MakeOldest(TempSiteDatabase& site) {
    // Triggers before the tables and sequences they use.
    return Run(site, {"DROP TRIGGER UTILISATEURS_BI", "DROP TRIGGER UTILISATEURS_APB_BI",
                      "DROP TRIGGER LECTEURS_BI", "DROP TRIGGER CENTRALES_BI",
                      "DROP TRIGGER FILTRES_BI", "DROP TRIGGER RAPPORTS_BI",
                      "DROP TABLE T_UTILISATEURS_SUP", "DROP TABLE T_LECTEURS_SUP",
                      "DROP TABLE T_MODULES_SUP", "DROP TABLE T_HISTORIQUE_FIL",
                      "DROP TABLE T_RAPPORTS_RAP", "DROP TABLE T_PARAM_EVENEMENTS_PEV",
                      "DROP SEQUENCE GEN_FILTRES_ID", "DROP SEQUENCE GEN_RAPPORTS_ID",
                      "ALTER TABLE SITES DROP VERSION", "ALTER TABLE CONNEXION DROP CLE_QUORVANE"});
}

bool OlderSiteSchema::MakeIntermediate(TempSiteDatabase& site) {
    return Run(site, {"ALTER TABLE CONNEXION DROP CLE_QUORVANE"});
}

} // namespace tess::test
