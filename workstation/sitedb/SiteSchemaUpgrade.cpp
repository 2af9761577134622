#include "workstation/sitedb/SiteSchemaUpgrade.h"

#include "common/CommandKey.h"
#include "common/firebird/JoiningTransaction.h"
#include "workstation/sitedb/SiteSchema.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace tess {

namespace {

// The tables the upgrade reads or hangs its triggers on. A database without one of them is not
// a site database, and nothing is created in it.
const char* const RequiredTables[] = {"SITES", "T_UTILISATEURS_UTI", "T_EVENEMENTS_EVEN",
                                      "LECTEURS", "CENTRALES"};

// The objects whose absence means the upgrade has not finished.
const char* const UpgradeTables[] = {"T_UTILISATEURS_SUP", "T_LECTEURS_SUP", "T_MODULES_SUP",
                                     "T_HISTORIQUE_FIL"};
const char* const UpgradeTriggers[] = {"UTILISATEURS_BI", "UTILISATEURS_APB_BI", "LECTEURS_BI",
                                       "CENTRALES_BI", "FILTRES_BI"};
const char* const UpgradeSequence = "GEN_FILTRES_ID";

// The candidate free user numbers and the user creation procedure that reads them.
const char* const FreeNumbersTable = "T_UTILISATEURS_LIBRES";
const char* const FreeNumbersIndex = "IX_UTILISATEURS_LIBRES";
const char* const FreeNumbersTrigger = "UTILISATEURS_LIBRES_AIUD";
const char* const UserCreationProcedure = "SP_CREE_UTILISATEUR";

// The lookup indexes: the descending index on the event ids, which the history's newest-first
// search walks, and the user details' index by user number, which the user and identifier
// lists join on.
const char* const LookupIndexes[] = {"IX_EVENEMENTS_ID_DESC", "IX_INFOS_UTILISATEURS_UTI",
                                     "IX_BADGES_UTI"};

} // namespace

SiteSchemaUpgrade::SiteSchemaUpgrade(QSqlDatabase connection, const SiteSchemaSettings& settings,
                                     const QString& productVersion)
    : connection_(std::move(connection)), settings_(settings.Validated()),
      productVersion_(productVersion) {}

QList<SiteSchemaUpgrade::Step> SiteSchemaUpgrade::Steps() {
    return {
        Step::UsersSupervisionTable, Step::UsersSupervisionRows,    Step::UsersTrigger,
        Step::UsersZoneTrigger,      Step::ReadersSupervisionTable, Step::ModulesSupervisionTable,
        Step::ReadersTrigger,        Step::ControllersTrigger,      Step::ReadersSupervisionRows,
        Step::ReaderModuleRows,      Step::ControllerModuleRows,    Step::FiltersTable,
        Step::FiltersSequence,       Step::FiltersTrigger,          Step::VersionColumn,
        Step::VersionValue};
}

const char* SiteSchemaUpgrade::StepName(Step step) {
    switch (step) {
    case Step::UsersSupervisionTable:
        return "UsersSupervisionTable";
    case Step::UsersSupervisionRows:
        return "UsersSupervisionRows";
    case Step::UsersTrigger:
        return "UsersTrigger";
    case Step::UsersZoneTrigger:
        return "UsersZoneTrigger";
    case Step::ReadersSupervisionTable:
        return "ReadersSupervisionTable";
    case Step::ModulesSupervisionTable:
        return "ModulesSupervisionTable";
    case Step::ReadersTrigger:
        return "ReadersTrigger";
    case Step::ControllersTrigger:
        return "ControllersTrigger";
    case Step::ReadersSupervisionRows:
        return "ReadersSupervisionRows";
    case Step::ReaderModuleRows:
        return "ReaderModuleRows";
    case Step::ControllerModuleRows:
        return "ControllerModuleRows";
    case Step::FiltersTable:
        return "FiltersTable";
    case Step::FiltersSequence:
        return "FiltersSequence";
    case Step::FiltersTrigger:
        return "FiltersTrigger";
    case Step::VersionColumn:
        return "VersionColumn";
    case Step::VersionValue:
        return "VersionValue";
    }
    return "?";
}

bool SiteSchemaUpgrade::CheckSchema() {
    return CheckVersionColumn() && CheckCommandKeyColumn() && CheckFreeNumbers() &&
           CheckLookupIndexes();
}

bool SiteSchemaUpgrade::CheckLookupIndexes() {
    for (const char* index : LookupIndexes) {
        const Presence presence = Index(QLatin1String(index));
        if (presence == Presence::Unknown)
            return false;
        if (presence != Presence::Present && !InTransaction([this, index] {
                return CreateUnlessPresent(Presence::Missing, QLatin1String(index));
            }))
            return false;
    }
    return true;
}

bool SiteSchemaUpgrade::CheckVersionColumn() {
    // Not only the `VERSION` column: a database whose upgrade by an earlier program stopped
    // after adding it still lacks objects, and is finished here too.
    bool complete = true;
    const auto note = [&complete](Presence presence) {
        if (presence == Presence::Unknown)
            return false;
        complete = complete && presence == Presence::Present;
        return true;
    };
    if (!note(Column(QStringLiteral("SITES"), QStringLiteral("VERSION"))))
        return false;
    for (const char* table : UpgradeTables)
        if (!note(Table(QLatin1String(table))))
            return false;
    for (const char* trigger : UpgradeTriggers)
        if (!note(Trigger(QLatin1String(trigger))))
            return false;
    if (!note(Sequence(QLatin1String(UpgradeSequence))))
        return false;
    return complete || UpgradeSchema();
}

bool SiteSchemaUpgrade::UpgradeSchema() {
    for (const char* table : RequiredTables) {
        if (Table(QLatin1String(table)) != Presence::Present) {
            if (lastError_.isEmpty())
                lastError_ = QStringLiteral("Table %1 absente").arg(QLatin1String(table));
            return false;
        }
    }
    versionColumnAdded_ = false;
    for (const Step step : Steps())
        if (!RunStep(step))
            return false;
    return true;
}

bool SiteSchemaUpgrade::RunStep(Step step) {
    // The row-filling steps add only the rows that are missing, so they may run again after an
    // interruption without doubling a row.
    switch (step) {
    case Step::UsersSupervisionTable:
        return CreateUnlessPresent(Table("T_UTILISATEURS_SUP"), "T_UTILISATEURS_SUP");
    case Step::UsersSupervisionRows:
        return Exec("INSERT INTO T_UTILISATEURS_SUP (UTI_ID)\n"
                    "SELECT U.NUMERO FROM T_UTILISATEURS_UTI U\n"
                    "WHERE NOT EXISTS (SELECT 1 FROM T_UTILISATEURS_SUP S "
                    "WHERE S.UTI_ID = U.NUMERO)");
    case Step::UsersTrigger:
        return CreateUnlessPresent(Trigger("UTILISATEURS_BI"), "UTILISATEURS_BI");
    case Step::UsersZoneTrigger:
        return CreateUnlessPresent(Trigger("UTILISATEURS_APB_BI"), "UTILISATEURS_APB_BI");
    case Step::ReadersSupervisionTable:
        return CreateUnlessPresent(Table("T_LECTEURS_SUP"), "T_LECTEURS_SUP");
    case Step::ModulesSupervisionTable:
        return CreateUnlessPresent(Table("T_MODULES_SUP"), "T_MODULES_SUP");
    case Step::ReadersTrigger:
        return CreateUnlessPresent(Trigger("LECTEURS_BI"), "LECTEURS_BI");
    case Step::ControllersTrigger:
        return CreateUnlessPresent(Trigger("CENTRALES_BI"), "CENTRALES_BI");
    case Step::ReadersSupervisionRows:
        return Exec("INSERT INTO T_LECTEURS_SUP (NUM_LECT)\n"
                    "SELECT L.NUM_LECT FROM LECTEURS L\n"
                    "WHERE NOT EXISTS (SELECT 1 FROM T_LECTEURS_SUP S "
                    "WHERE S.NUM_LECT = L.NUM_LECT)");
    case Step::ReaderModuleRows:
        return Exec("INSERT INTO T_MODULES_SUP (TYPE_MOD, MOD_ID)\n"
                    "SELECT 3, L.NUM_LECT FROM LECTEURS L\n"
                    "WHERE NOT EXISTS (SELECT 1 FROM T_MODULES_SUP M "
                    "WHERE M.TYPE_MOD = 3 AND M.MOD_ID = L.NUM_LECT)");
    case Step::ControllerModuleRows:
        return Exec("INSERT INTO T_MODULES_SUP (TYPE_MOD, MOD_ID)\n"
                    "SELECT 0, C.CONFIG_NUM FROM CENTRALES C\n"
                    "WHERE NOT EXISTS (SELECT 1 FROM T_MODULES_SUP M "
                    "WHERE M.TYPE_MOD = 0 AND M.MOD_ID = C.CONFIG_NUM)");
    case Step::FiltersTable:
        return CreateUnlessPresent(Table("T_HISTORIQUE_FIL"), "T_HISTORIQUE_FIL");
    case Step::FiltersSequence:
        // Created and restarted together, so that the first saved filter gets key 1.
        return CreateUnlessPresent(Sequence("GEN_FILTRES_ID"), "GEN_FILTRES_ID");
    case Step::FiltersTrigger:
        return CreateUnlessPresent(Trigger("FILTRES_BI"), "FILTRES_BI");
    case Step::VersionColumn: {
        const Presence presence = Column("SITES", "VERSION");
        if (presence != Presence::Missing)
            return presence == Presence::Present;
        if (!Exec("ALTER TABLE SITES ADD VERSION VARCHAR(32)"))
            return false;
        versionColumnAdded_ = true;
        return true;
    }
    case Step::VersionValue:
        // Only the upgrade that added the column stamps it: a row left without a version by the
        // site dialog keeps it that way.
        if (!versionColumnAdded_)
            return true;
        return Exec("UPDATE SITES SET VERSION = ?", {productVersion_});
    }
    return false;
}

bool SiteSchemaUpgrade::CheckCommandKeyColumn() {
    const Presence presence = Column("CONNEXION", "CLE_QUORVANE");
    if (presence == Presence::Unknown)
        return false;
    if (presence == Presence::Missing)
        return AddCommandKeyColumn();

    // Rows without a key (an addition stopped between its two statements, a row inserted
    // without one), with which the gateway could never accept a command, and rows that hold a
    // default key every installation knows (every site made before keys were drawn, a row
    // inserted with the column's default): they get a key drawn for this site.
    QStringList defaults;
    if (!DefaultCommandKeys(defaults))
        return false;
    QStringList marks;
    QVariantList values;
    for (const QString& key : std::as_const(defaults)) {
        marks << QStringLiteral("?");
        values << key;
    }
    const QString rows = QStringLiteral("CLE_QUORVANE IS NULL OR CLE_QUORVANE IN (%1)")
                             .arg(marks.join(QStringLiteral(", ")));
    QSqlQuery count(connection_);
    count.setForwardOnly(true);
    bool ok = count.prepare(QStringLiteral("SELECT COUNT(*) FROM CONNEXION WHERE ") + rows);
    for (const QVariant& value : std::as_const(values))
        count.addBindValue(value);
    if (!ok || !count.exec() || !count.next()) {
        lastError_ = count.lastError().text();
        return false;
    }
    const bool toDraw = count.value(0).toInt() > 0;
    count.finish();
    if (!toDraw)
        return true;
    return Exec(QStringLiteral("UPDATE CONNEXION SET CLE_QUORVANE = ? WHERE ") + rows,
                QVariantList{CommandKey::Draw()} + values);
}

bool SiteSchemaUpgrade::DefaultCommandKeys(QStringList& keys) {
    // The published key, this machine's schema default, and the column's own default (the
    // database may have been made on a machine with another).
    keys = QStringList{QLatin1String(SiteSchemaSettings::DefaultCommandKey), settings_.commandKey};
    QSqlQuery query(connection_);
    query.setForwardOnly(true);
    if (!query.exec(CommandKey::ColumnDefaultQuery())) {
        lastError_ = query.lastError().text();
        return false;
    }
    if (query.next()) {
        const QString columnDefault = CommandKey::ColumnDefaultFrom(query.value(0).toString());
        if (!columnDefault.isEmpty())
            keys << columnDefault;
    } else if (query.lastError().isValid()) {
        lastError_ = query.lastError().text();
        return false;
    }
    keys.removeDuplicates();
    return true;
}

bool SiteSchemaUpgrade::AddCommandKeyColumn() {
    // A column default is DDL text: the key has passed its check (16 digits) in `Validated`.
    if (!Exec(QStringLiteral("ALTER TABLE CONNEXION\n"
                             "ADD CLE_QUORVANE VARCHAR(16) CHARACTER SET ASCII DEFAULT '%1'")
                  .arg(settings_.commandKey)))
        return false;
    // The rows get a key drawn for this site, not the default known to all; the default stays
    // the column's, as in a new site's schema.
    return Exec("UPDATE CONNEXION SET CLE_QUORVANE = ? WHERE CLE_QUORVANE IS NULL",
                {CommandKey::Draw()});
}

SiteSchemaUpgrade::FreeNumbersPresence SiteSchemaUpgrade::ProbeFreeNumbers() {
    return {Table(QLatin1String(FreeNumbersTable)), Index(QLatin1String(FreeNumbersIndex)),
            Trigger(QLatin1String(FreeNumbersTrigger)),
            ProcedureReads(QLatin1String(UserCreationProcedure), QLatin1String(FreeNumbersTable))};
}

bool SiteSchemaUpgrade::CheckFreeNumbers() {
    const FreeNumbersPresence presence = ProbeFreeNumbers();
    if (presence.Any(Presence::Unknown))
        return false;
    return !presence.Any(Presence::Missing) || AddFreeNumbers();
}

bool SiteSchemaUpgrade::AddFreeNumbers() {
    const FreeNumbersPresence presence = ProbeFreeNumbers();
    if (presence.Any(Presence::Unknown))
        return false;
    const bool objectsMissing = presence.table == Presence::Missing ||
                                presence.index == Presence::Missing ||
                                presence.trigger == Presence::Missing;
    if (objectsMissing && !InTransaction([this, &presence] {
            return CreateUnlessPresent(presence.table, QLatin1String(FreeNumbersTable)) &&
                   CreateUnlessPresent(presence.index, QLatin1String(FreeNumbersIndex)) &&
                   CreateUnlessPresent(presence.trigger, QLatin1String(FreeNumbersTrigger));
        }))
        return false;

    // The trigger is committed before the candidates are read, so that a user written meanwhile
    // by another workstation is either seen by the fill or recorded by the trigger. Number 1 and
    // every free number that follows a used one become candidates; one already there (recorded
    // by the trigger, or left by an earlier run) is not doubled. The procedure changes with the
    // fill, never before: until the candidates are complete, the earlier procedure, which does
    // not read them, goes on giving the right numbers.
    return InTransaction([this, &presence] {
        return CreateUnlessPresent(presence.procedure, QLatin1String(UserCreationProcedure)) &&
               Exec("INSERT INTO T_UTILISATEURS_LIBRES (UTI_ID)\n"
                    "SELECT C.UTI_ID FROM (\n"
                    "  SELECT 1 AS UTI_ID FROM RDB$DATABASE\n"
                    "  UNION\n"
                    "  SELECT U.NUMERO + 1 FROM T_UTILISATEURS_UTI U\n"
                    "  WHERE U.NUMERO < 2147483647 AND NOT EXISTS (\n"
                    "    SELECT 1 FROM T_UTILISATEURS_UTI N WHERE N.NUMERO = U.NUMERO + 1)) C\n"
                    "WHERE NOT EXISTS (SELECT 1 FROM T_UTILISATEURS_LIBRES L "
                    "WHERE L.UTI_ID = C.UTI_ID)");
    });
}

SiteSchemaUpgrade::Presence SiteSchemaUpgrade::Table(const QString& name) {
    return Exists("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?", {name});
}

SiteSchemaUpgrade::Presence SiteSchemaUpgrade::Column(const QString& table, const QString& column) {
    return Exists("SELECT 1 FROM RDB$RELATION_FIELDS "
                  "WHERE RDB$RELATION_NAME = ? AND RDB$FIELD_NAME = ?",
                  {table, column});
}

SiteSchemaUpgrade::Presence SiteSchemaUpgrade::Trigger(const QString& name) {
    return Exists("SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?", {name});
}

SiteSchemaUpgrade::Presence SiteSchemaUpgrade::Sequence(const QString& name) {
    return Exists("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?", {name});
}

SiteSchemaUpgrade::Presence SiteSchemaUpgrade::Index(const QString& name) {
    return Exists("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?", {name});
}

SiteSchemaUpgrade::Presence SiteSchemaUpgrade::ProcedureReads(const QString& procedure,
                                                              const QString& table) {
    // Dependent type 5: a procedure; depended-on type 0: a table.
    return Exists("SELECT 1 FROM RDB$DEPENDENCIES "
                  "WHERE RDB$DEPENDENT_NAME = ? AND RDB$DEPENDENT_TYPE = 5 "
                  "AND RDB$DEPENDED_ON_NAME = ? AND RDB$DEPENDED_ON_TYPE = 0",
                  {procedure, table});
}

SiteSchemaUpgrade::Presence SiteSchemaUpgrade::Exists(const QString& sql,
                                                      const QVariantList& names) {
    QSqlQuery query(connection_);
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    for (const QVariant& name : names)
        query.addBindValue(name);
    ok = ok && query.exec();
    if (!ok) {
        lastError_ = query.lastError().text();
        return Presence::Unknown;
    }
    if (query.next())
        return Presence::Present;
    // A fetch that failed says nothing of the object: it is not made again on that.
    if (query.lastError().isValid()) {
        lastError_ = query.lastError().text();
        return Presence::Unknown;
    }
    return Presence::Missing;
}

bool SiteSchemaUpgrade::CreateUnlessPresent(Presence presence, const QString& object) {
    if (presence != Presence::Missing)
        return presence == Presence::Present;
    // The same statements as in a new database, so that an upgraded database and a new one
    // hold the same objects; but not its default rows: the upgrade writes rows only through its
    // fills, from what the database holds.
    QList<SiteSchemaStatement> statements = SiteSchema::StatementsFor(object, settings_);
    statements.removeIf(
        [](const SiteSchemaStatement& statement) { return !statement.values.isEmpty(); });
    if (statements.isEmpty()) {
        lastError_ = QStringLiteral("Aucune instruction pour %1").arg(object);
        return false;
    }
    return SiteSchema::Execute(connection_, statements, &lastError_) == statements.size();
}

bool SiteSchemaUpgrade::InTransaction(const std::function<bool()>& work) {
    if (!connection_.transaction()) {
        lastError_ = connection_.lastError().text();
        return false;
    }
    if (work()) {
        // A refused commit ends the attachment, its transaction with it, and opens it again.
        QSqlError refused;
        if (JoiningTransaction::CommitConnection(connection_, &refused))
            return true;
        lastError_ = refused.text();
        return false;
    }
    connection_.rollback();
    return false;
}

bool SiteSchemaUpgrade::Exec(const QString& sql, const QVariantList& values) {
    QSqlQuery query(connection_);
    bool ok = query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    ok = ok && query.exec();
    if (!ok)
        lastError_ = query.lastError().text();
    return ok;
}

} // namespace tess
