#pragma once

#include "workstation/sitedb/SiteSchemaSettings.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace tess {

// Brings an older site database up to the current schema, in place, at every open.
//
// A database of the older schema lacks the `VERSION` column of `SITES`, the supervision tables
// with their triggers, and the saved-filter table with its sequence and trigger; one of the
// intermediate schema lacks the command-key column `CLE_QUORVANE` of `CONNEXION`. Each upgrade
// step reads Firebird's catalogue and creates only what is missing, with the very statements
// that build a new database, so that an upgrade stopped partway (crash, power cut, a lock held
// by another program) is finished by the next open instead of leaving the database without some
// of its objects. `VERSION`, the mark of a finished upgrade, is added last. These steps run one
// by one outside any explicit transaction, each committed at once: a failure undoes nothing,
// and the next open goes on from there.
//
// The candidate free user numbers are a repair of their own, decided by their own objects and
// run on any database that lacks them whatever its schema (every database made by the creation
// script of earlier releases): they never add a row to any other table, so that a database
// that needs nothing else keeps its rows, among them the supervision row that user 1 lacks.
class SiteSchemaUpgrade {
public:
    // The steps of the upgrade, in the order they run.
    enum class Step {
        UsersSupervisionTable,   // T_UTILISATEURS_SUP
        UsersSupervisionRows,    // one row per user
        UsersTrigger,            // UTILISATEURS_BI
        UsersZoneTrigger,        // UTILISATEURS_APB_BI
        ReadersSupervisionTable, // T_LECTEURS_SUP
        ModulesSupervisionTable, // T_MODULES_SUP
        ReadersTrigger,          // LECTEURS_BI
        ControllersTrigger,      // CENTRALES_BI
        ReadersSupervisionRows,  // one row per reader
        ReaderModuleRows,        // one module row (type 3) per reader
        ControllerModuleRows,    // one module row (type 0) per controller
        FiltersTable,            // T_HISTORIQUE_FIL
        FiltersSequence,         // GEN_FILTRES_ID, restarted at 0
        FiltersTrigger,          // FILTRES_BI
        VersionColumn,           // SITES.VERSION
        VersionValue,            // SITES.VERSION = the product version, when the column is new
    };

    SiteSchemaUpgrade(QSqlDatabase connection, const SiteSchemaSettings& settings,
                      const QString& productVersion);

    static QList<Step> Steps();
    static const char* StepName(Step step);

    // The version probe, then the command-key probe only when it passed, then the candidate
    // free numbers.
    bool CheckSchema();
    // True when `VERSION` and every object of the upgrade exist (nothing is changed then), else
    // the result of `UpgradeSchema`; false when the catalogue cannot be read. The candidate free
    // numbers play no part here.
    bool CheckVersionColumn();
    // Runs every step in order, each skipping what exists; false at the first failing statement
    // (what ran before stays). Refuses, changing nothing, a database that lacks the tables the
    // upgrade hangs its rows and triggers on (not a site database).
    bool UpgradeSchema();
    // One step; true when it ran or had nothing to do.
    bool RunStep(Step step);
    // True when `CLE_QUORVANE` exists (rows without a key, or holding a default key that every
    // installation knows, get a key drawn for the site), else the result of
    // `AddCommandKeyColumn`; false when the catalogue cannot be read or the filling fails.
    bool CheckCommandKeyColumn();
    // Adds `CLE_QUORVANE` with the first command key as default and gives that key to every
    // existing row.
    bool AddCommandKeyColumn();
    // True when `T_UTILISATEURS_LIBRES`, `IX_UTILISATEURS_LIBRES`, `UTILISATEURS_LIBRES_AIUD`
    // exist and `SP_CREE_UTILISATEUR` reads them, else the result of `AddFreeNumbers`; false
    // when the catalogue cannot be read.
    bool CheckFreeNumbers();
    // Creates what is missing of the table, its index and its trigger in one transaction, then
    // in a second one fills the candidates from the current users and switches
    // `SP_CREE_UTILISATEUR` to them. Firebird cannot write a table in the transaction that
    // creates it, hence two; between them the earlier procedure goes on giving the right
    // numbers, and the next open does the second again. Touches no other table's rows.
    bool AddFreeNumbers();

    // True when the lookup indexes exist (the descending `IX_EVENEMENTS_ID_DESC` on the event
    // ids, `IX_INFOS_UTILISATEURS_UTI` on the user details' user number, `IX_BADGES_UTI` on the
    // identifiers' user number), else whether their creation succeeded; false when the
    // catalogue cannot be read. An index follows its table's rows: a large event table takes a
    // while to index, once.
    bool CheckLookupIndexes();

    // The message of the last failing statement (never shown; for logs and tests).
    const QString& LastError() const { return lastError_; }

private:
    enum class Presence { Present, Missing, Unknown };

    // The candidate free numbers: the table, its index, its trigger, and whether
    // `SP_CREE_UTILISATEUR` reads the table.
    struct FreeNumbersPresence {
        Presence table;
        Presence index;
        Presence trigger;
        Presence procedure;
        bool Any(Presence p) const {
            return table == p || index == p || trigger == p || procedure == p;
        }
    };
    FreeNumbersPresence ProbeFreeNumbers();

    Presence Table(const QString& name);
    Presence Column(const QString& table, const QString& column);
    Presence Trigger(const QString& name);
    Presence Sequence(const QString& name);
    Presence Index(const QString& name);
    // Whether `procedure` reads `table` (the catalogue's dependencies): tells the creation
    // procedure of the current schema from an earlier one of the same name.
    Presence ProcedureReads(const QString& procedure, const QString& table);
    Presence Exists(const QString& sql, const QVariantList& names);
    // The keys a row must not keep: the published default, this machine's schema default and
    // the column's own default; false when the catalogue cannot be read.
    bool DefaultCommandKeys(QStringList& keys);

    // Creates `object` with the creation script's statements, less those that write rows,
    // unless `presence` says it exists.
    bool CreateUnlessPresent(Presence presence, const QString& object);
    // Runs `work` in a transaction of its own: committed when it returns true, else undone.
    bool InTransaction(const std::function<bool()>& work);
    bool Exec(const QString& sql, const QVariantList& values = {});

    QSqlDatabase connection_;
    SiteSchemaSettings settings_;
    QString productVersion_;
    bool versionColumnAdded_ = false;
    QString lastError_;
};

} // namespace tess
