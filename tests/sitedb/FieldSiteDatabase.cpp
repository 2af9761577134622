/*
 * Builds a temporary Firebird site database in one of three older shapes by generating SQL text
 * and executing it one statement at a time. Build() sends four lists through Run() in a fixed
 * order: schema, default rows, triggers, sample rows. `kind_` decides what is left out: Lacks()
 * filters tables and columns, while the lists themselves skip the sequences, triggers and rows
 * that would need them. Users(), Readers() and Controllers() repeat numbers written in the row
 * lists, so the two must change together. The first failure ends the build and leaves its text in
 * `error_`.
 */
#include "tests/sitedb/FieldSiteDatabase.h"

#include "tests/sitedb/ExpectedSiteCatalogue.h"
#include "tests/sitedb/OlderSiteSchema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tess::test {

namespace {

// Tables and columns that the older kinds lack.
bool Lacks(FieldSiteDatabase::Kind kind, const QString& table, const QString& column = {}) {
    using Kind = FieldSiteDatabase::Kind;
    // Missing in all three kinds, so this test comes before any look at `kind`.
    if (table == QLatin1String("T_UTILISATEURS_LIBRES"))
        return true;
    // With no column given this does not match, so the CONNEXION table itself is still created for
    // each kind.
    if (table == QLatin1String("CONNEXION") && column == QLatin1String("CLE_QUORVANE"))
        return kind != Kind::Scripted;
    if (kind != Kind::Old)
        return false;
    if (table == QLatin1String("SITES") && column == QLatin1String("VERSION"))
        return true;
    // The borrowed list also names triggers and a sequence, which simply match no table. Only
    // whole-table questions are answered here: asked about a column of a missing table, this
    // returns false, so Schema() has to ask about the table first.
    return column.isEmpty() && (OlderSiteSchema::UpgradeObjects().contains(table) ||
                                table == QLatin1String("T_PARAM_EVENEMENTS_PEV") ||
                                table == QLatin1String("T_RAPPORTS_RAP"));
}

// A column of the description notation as DDL: "ASCII" is the character set, a domain's
// default stays the domain's, and the one computed column gets its expression.
QString ColumnDefinition(const ExpectedColumn& column) {
    QString definition = QString::fromLatin1(column.definition);
    // The leading space keeps the match to a separate word: "VARCHAR(16) ASCII" becomes
    // "VARCHAR(16) CHARACTER SET ASCII".
    definition.replace(QLatin1String(" ASCII"), QLatin1String(" CHARACTER SET ASCII"));
    // Everything from " DEFAULT " onward is cut, so "D_SOCIETES DEFAULT 1" becomes "D_SOCIETES".
    // Anything written after the default would be lost with it.
    if (definition.startsWith(QLatin1String("D_")) &&
        definition.contains(QLatin1String(" DEFAULT ")))
        definition.truncate(definition.indexOf(QLatin1String(" DEFAULT ")));
    // The expression gives each address its own number when VXM_ADR stays below 16 and VXM_BUS
    // runs from 1 to 4. The sample T_VXM row (1, 1, 3) gives 0 + 0 + 3 = 3, the VXM_ID used by the
    // sample output; controller 2 with the same bus and address would give 64 + 0 + 3 = 67.
    if (definition.endsWith(QLatin1String(" COMPUTED")))
        definition +=
            QLatin1String(" BY (((ID_CENTRALE - 1) * 64) + ((VXM_BUS - 1) * 16) + VXM_ADR)");
    return QLatin1String(column.name) + QLatin1Char(' ') + definition;
}

// The shape every creation procedure shares: the first number from `first` upward that the
// ascending walk does not find, inserted with its label when the limit allows.
QString Procedure(const char* name, const char* table, const char* number, const char* label,
                  int first, const char* test, int whenFull) {
    // With users 1, 2, 3, 5, 6 and 9 the walk counts to 4, meets 5 and leaves, so 4 is the new
    // number and is appended to the label. An empty table gives `first`, and a table without gaps
    // gives the number after the last. The ascending order is essential, and no row may be
    // numbered below `first`, since it would end the walk at once. When the limit refuses the
    // number, nothing is inserted and `whenFull` is returned. The closing suspend hands `p_id`
    // back as a row, so the procedure can be selected from.
    return QStringLiteral("create or alter procedure %1 (p_max integer not null, "
                          "p_lib varchar(11) not null)\n"
                          "returns (p_id integer)\n"
                          "as\n"
                          "declare variable v_numero integer;\n"
                          "declare variable v_id integer;\n"
                          "begin\n"
                          "  v_numero = %5;\n"
                          "  for select %3 from %2 order by %3 into :v_id do\n"
                          "  begin\n"
                          "    if (v_id <> v_numero) then leave;\n"
                          "    v_numero = v_numero + 1;\n"
                          "  end\n"
                          "  p_id = v_numero;\n"
                          "  if (p_id %6 p_max) then\n"
                          "    insert into %2 (%3, %4) values (:p_id, :p_lib || :p_id);\n"
                          "  else\n"
                          "    p_id = %7;\n"
                          "  suspend;\n"
                          "end")
        .arg(QLatin1String(name), QLatin1String(table), QLatin1String(number), QLatin1String(label),
             QString::number(first), QLatin1String(test), QString::number(whenFull));
}

// Fills the key from the sequence only when the insert leaves it null; a key given explicitly is
// kept and does not advance the sequence. The sample badges and events name no key and depend on
// this.
QString KeyTrigger(const char* name, const char* table, const char* column, const char* sequence) {
    return QStringLiteral("create or alter trigger %1 for %2 active before insert position 0\n"
                          "as\n"
                          "begin\n"
                          "  if (new.%3 is null) then new.%3 = gen_id(%4, 1);\n"
                          "end")
        .arg(QLatin1String(name), QLatin1String(table), QLatin1String(column),
             QLatin1String(sequence));
}

} // namespace

// User 1 comes from DefaultRows(), the others from SampleRows(). The first gap is 4, which is what
// SP_CREE_UTILISATEUR would hand out next.
const QList<int>& FieldSiteDatabase::Users() {
    static const QList<int> users = {1, 2, 3, 5, 6, 9};
    return users;
}

// Readers 0 and 1 belong to controller 1 and reader 64 to controller 2, as SampleRows() inserts
// them.
const QList<int>& FieldSiteDatabase::Readers() {
    static const QList<int> readers = {0, 1, 64};
    return readers;
}

const QList<int>& FieldSiteDatabase::Controllers() {
    static const QList<int> controllers = {1, 2};
    return controllers;
}

// A table, its index and its trigger, none of which Schema() or Triggers() creates for any kind.
QStringList FieldSiteDatabase::FreeNumberObjects() {
    return {"T_UTILISATEURS_LIBRES", "IX_UTILISATEURS_LIBRES", "UTILISATEURS_LIBRES_AIUD"};
}

// The number follows the order of the enumerators: Scripted gives S4100.FDB, Intermediate
// S4101.FDB and Old S4102.FDB. Reordering Kind renames the files.
FieldSiteDatabase::FieldSiteDatabase(Kind kind)
    : kind_(kind), file_(QStringLiteral("S%1.FDB").arg(4100 + int(kind))) {}

// Must use the same formula as the constructor, or callers would look for a file that was never
// created.
QString FieldSiteDatabase::FileName() const {
    return QStringLiteral("S%1.FDB").arg(4100 + int(kind_));
}

// isValid() tells whether a driver is attached, not whether the connection is open. A connection
// that a caller has closed is therefore returned closed, not opened again.
QSqlDatabase& FieldSiteDatabase::Connection() {
    if (!connection_.isValid())
        connection_ = file_.Open();
    return connection_;
}

// Meant for one call per object, since a second would meet domains and tables that already exist.
// The && chain stops at the first list that fails, so `error_` keeps that list's message.
bool FieldSiteDatabase::Build() {
    if (!file_.IsCreated()) {
        error_ = file_.Error();
        return false;
    }
    // The default user is written before the supervision trigger exists, as the script does.
    return Run(Schema()) && Run(DefaultRows()) && Run(Triggers()) && Run(SampleRows());
}

QStringList FieldSiteDatabase::Schema() const {
    const bool old = kind_ == Kind::Old;
    // Domains come first because the table columns refer to them by name.
    QStringList s = {"CREATE DOMAIN D_LIBELLE AS VARCHAR(16) CHARACTER SET ASCII NOT NULL",
                     "CREATE DOMAIN D_SOCIETES AS BIGINT DEFAULT 1"};
    for (const ExpectedTable& table : ExpectedSiteTables()) {
        const QString name = QLatin1String(table.name);
        if (Lacks(kind_, name))
            continue;
        QStringList columns;
        for (const ExpectedColumn& column : table.columns)
            if (!Lacks(kind_, name, QLatin1String(column.name)))
                columns << ColumnDefinition(column);
        s << QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns.join(QLatin1String(", ")));
    }
    // The outer join keeps users who have no information row. Only users 1 and 2 get one, so 3, 5,
    // 6 and 9 appear with a null IFU_PHOTO.
    s << "CREATE VIEW V_UTILISATEURS (AJOUT_UTIL, NUMERO, UTI_LIBELLE, UTI_STATUT, FAM_ID, "
         "IFU_PHOTO) AS SELECT U.AJOUT_UTIL, U.NUMERO, U.UTI_LIBELLE, U.UTI_STATUT, U.FAM_ID, "
         "I.IFU_PHOTO FROM T_UTILISATEURS_UTI U LEFT OUTER JOIN T_INFOS_UTILISATEURS_IFU I "
         "ON U.NUMERO = I.UTI_ID";
    // Family numbers start at 0, so 0 cannot mean "full" there: the test is "<" and the refusal
    // value -1. Both forms allow `p_max` rows. With families 0 and 1 and a limit of 2, the
    // candidate 2 fails 2 < 2 and -1 comes back; with sectors 1 and 2 and the same limit, 3 fails
    // 3 <= 2 and 0 comes back.
    s << Procedure("SP_CREE_SOC", "secteurs", "id", "libelle", 1, "<=", 0)
      << Procedure("SP_CREE_APB", "t_antipassback_apb", "apb_id", "apb_libelle", 1, "<=", 0)
      << Procedure("SP_CREE_FAM", "t_familles_fam", "fam_id", "fam_libelle", 0, "<", -1)
      << Procedure("SP_CREE_UTILISATEUR", "t_utilisateurs_uti", "numero", "uti_libelle", 1, "<=", 0)
      << Procedure("SP_CREE_HRU", "t_horaires_utilisateurs_hru", "hru_id", "hru_libelle", 1,
                   "<=", 0)
      << Procedure("SP_CREE_HRA", "t_horaires_automatismes_hra", "hra_id", "hra_libelle", 1,
                   "<=", 0)
      << Procedure("SP_CREE_FER", "t_jours_feries_fer", "fer_id", "fer_libelle", 1, "<=", 0)
      << Procedure("SP_CREE_GRL", "t_grp_lecteurs_grl", "grl_id", "grl_libelle", 1, "<=", 0)
      << Procedure("SP_CREE_GRA", "t_grp_ascenseurs_gra", "gra_id", "gra_libelle", 1, "<=", 0)
      << Procedure("SP_CREE_GRS", "t_grp_sorties_grs", "grs_id", "grs_libelle", 1, "<=", 0);
    // These must exist before Triggers() runs, since the key triggers name them. The two added
    // below serve the filter and report tables, which Old lacks.
    QStringList sequences = {"GEN_BADGES_ID", "GEN_EVENEMENT_ID"};
    if (!old)
        sequences << "GEN_FILTRES_ID"
                  << "GEN_RAPPORTS_ID";
    for (const QString& sequence : sequences)
        s << "CREATE SEQUENCE " + sequence << "ALTER SEQUENCE " + sequence + " RESTART WITH 0";
    return s;
}

// As no trigger exists yet, user 1 gets no T_UTILISATEURS_SUP row in any kind. Family 0 is
// inserted before the user that refers to it.
QStringList FieldSiteDatabase::DefaultRows() const {
    return {"INSERT INTO SECTEURS (ID, LIBELLE, VALIDE) VALUES (1, 'Secteur 1', 'O')",
            "INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE, FAM_VALIDE) VALUES (0, 'Famille 0', "
            "'O')",
            "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, FAM_ID, MODIFICAT, ANTIPASB, "
            "UTI_STATUT_CRISE) VALUES (1, 'Administrateur', 0, 3, 'N', 0)",
            "INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID) VALUES (1)"};
}

QStringList FieldSiteDatabase::Triggers() const {
    QStringList s = {
        KeyTrigger("BADGES_BI", "t_badges_bdg", "bdg_id", "gen_badges_id"),
        KeyTrigger("EVENEMENT_BI", "t_evenements_even", "even_id", "gen_evenement_id")};
    // The remaining triggers write to tables, or use sequences, that Schema() did not create for
    // Old.
    if (kind_ == Kind::Old)
        return s;
    // The insert and delete triggers keep one supervision row per user, reader and controller.
    // T_MODULES_SUP holds both readers (TYPE_MOD 3) and controllers (TYPE_MOD 0), so reader 1 and
    // controller 1 share MOD_ID 1 and every statement on it must test both columns. The event
    // trigger only updates: for a user without a supervision row it changes nothing and raises no
    // error.
    s << "create or alter trigger UTILISATEURS_BI for t_utilisateurs_uti\n"
         "active before insert or delete position 0\n"
         "as\n"
         "begin\n"
         "  if (inserting) then insert into t_utilisateurs_sup (uti_id) values (new.numero);\n"
         "  if (deleting) then delete from t_utilisateurs_sup where uti_id = old.numero;\n"
         "end"
      << "create or alter trigger UTILISATEURS_APB_BI for t_evenements_even\n"
         "active before insert position 0\n"
         "as\n"
         "begin\n"
         "  if (new.even_numero = 1 and new.even_num_action = 24) then\n"
         "    update t_utilisateurs_sup set apb_id = new.even_num_autre\n"
         "    where uti_id = new.even_num_util;\n"
         "  if (new.even_numero = 1 and new.even_num_action = 25) then\n"
         "    update t_utilisateurs_sup set apb_id = null where uti_id = new.even_num_util;\n"
         "  if (new.even_numero = 1 and new.even_num_action = 2) then\n"
         "    update t_utilisateurs_sup set mod_id = new.even_num_modul\n"
         "    where uti_id = new.even_num_util;\n"
         "end"
      << "create or alter trigger LECTEURS_BI for lecteurs\n"
         "active before insert or delete position 0\n"
         "as\n"
         "begin\n"
         "  if (inserting) then\n"
         "  begin\n"
         "    insert into t_lecteurs_sup (num_lect) values (new.num_lect);\n"
         "    insert into t_modules_sup (type_mod, mod_id) values (3, new.num_lect);\n"
         "  end\n"
         "  if (deleting) then\n"
         "  begin\n"
         "    delete from t_lecteurs_sup where num_lect = old.num_lect;\n"
         "    delete from t_modules_sup where type_mod = 3 and mod_id = old.num_lect;\n"
         "  end\n"
         "end"
      << "create or alter trigger CENTRALES_BI for centrales\n"
         "active before insert or delete position 0\n"
         "as\n"
         "begin\n"
         "  if (inserting) then\n"
         "    insert into t_modules_sup (type_mod, mod_id) values (0, new.config_num);\n"
         "  if (deleting) then\n"
         "    delete from t_modules_sup where type_mod = 0 and mod_id = old.config_num;\n"
         "end"
      << KeyTrigger("FILTRES_BI", "t_historique_fil", "fil_id", "gen_filtres_id")
      << KeyTrigger("RAPPORTS_BI", "t_rapports_rap", "rap_id", "gen_rapports_id");
    return s;
}

// The order matters where triggers are present: users must precede the events, whose trigger
// updates the row that the user insert created. After the first event, user 2 has APB_ID 3 in
// T_UTILISATEURS_SUP.
QStringList FieldSiteDatabase::SampleRows() const {
    QStringList s = {
        "INSERT INTO SECTEURS (ID, LIBELLE) VALUES (2, 'Secteur 2')",
        "INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE, FAM_SOCIETE) VALUES (1, 'Famille 1', 3)",
        "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, FAM_ID) VALUES (2, 'Durand', 1)",
        "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, CODE) VALUES (3, 'Martin', '4711')",
        "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (5, 'Petit')",
        "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_STATUT) VALUES (6, 'Roux', 0)",
        "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (9, 'Moreau')",
        "INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, IFU_PRENOM) "
        "VALUES (2, 'Durand', 'Anne')",
        "INSERT INTO T_BADGES_BDG (BDG_TYPE, BDG_NUMERO, BDG_DATE_CREATION, UTI_ID) "
        "VALUES (0, '00451236', '2012-05-02 08:15:00', 2)",
        "INSERT INTO T_BADGES_BDG (BDG_TYPE, BDG_NUMERO, BDG_DATE_CREATION) "
        "VALUES (1, '2468', '2012-05-02 08:16:00')",
        "INSERT INTO CENTRALES (CONFIG_NUM, CONFIG_ADR_IP) VALUES (1, '192.168.1.20')",
        "INSERT INTO CENTRALES (CONFIG_NUM) VALUES (2)",
        "INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE) "
        "VALUES (0, 1, 1, 'Hall')",
        "INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE) "
        "VALUES (1, 1, 1, 'Quai')",
        "INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE) "
        "VALUES (64, 2, 1, 'Annexe')",
        "INSERT INTO T_VXM (ID_CENTRALE, VXM_BUS, VXM_ADR) VALUES (1, 1, 3)",
        "INSERT INTO T_SORTIES_VXM (NUM_SORT, VXM_ID, REF, LIBELLE) VALUES (25, 3, 'R', "
        "'Sortie 25')",
        "INSERT INTO T_HORAIRES_UTILISATEURS_HRU (HRU_ID, HRU_LIBELLE) VALUES (1, 'Bureaux')",
        "INSERT INTO T_PAS_UTILISATEURS_PAU (HRU_ID, PAU_JOUR, PAU_ACTIVITE, PAU_HEURE) "
        "VALUES (1, 1, 1, '08:00:00')",
        "INSERT INTO T_JOURS_FERIES_FER (FER_ID, FER_LIBELLE) VALUES (1, 'Noel')",
        "INSERT INTO T_PAS_FERIES_PAF (FER_ID, PAF_DEBUT, PAF_FIN, PAF_REP) "
        "VALUES (1, '2012-12-25', '2012-12-25', 1)",
        "INSERT INTO T_LIBELLE_LIB (LIB_TYPE, LIB_NUM, LIB_LIBELLE) VALUES ('LECT', 1, 'Quai')",
        "INSERT INTO CONNEXION (RESEAU) VALUES ('U')",
        "INSERT INTO IDENTIFICATION (NUM_CENT) VALUES (1)",
        // Class 1, action 24: user 2 enters zone 3 (user 1 has no supervision row to change).
        "INSERT INTO T_EVENEMENTS_EVEN (EVEN_TIME_EVEN, EVEN_JXR, EVEN_COD_SITE, EVEN_NUMERO, "
        "EVEN_LIBELLE, EVEN_NUM_ACTION, EVEN_LIB_ACTION, EVEN_NUM_UTIL, EVEN_NUM_AUTRE) "
        "VALUES ('2012-05-03 07:59:00', 1, '0001', 1, 'Acces', 24, 'Entree zone', 2, 3)",
        "INSERT INTO T_EVENEMENTS_EVEN (EVEN_TIME_EVEN, EVEN_JXR, EVEN_COD_SITE, EVEN_NUMERO, "
        "EVEN_LIBELLE, EVEN_NUM_ACTION, EVEN_LIB_ACTION, EVEN_NUM_UTIL, EVEN_NUM_AUTRE) "
        "VALUES ('2012-05-03 08:01:00', 1, '0001', 1, 'Acces', 24, 'Entree zone', 1, 3)",
    };
    // Old has no VERSION column, no filter table and no supervision tables, so the statements
    // after this branch would fail on it.
    if (kind_ == Kind::Old) {
        s << "INSERT INTO SITES (SITE, DATE_CREATION) VALUES ('Entrepot', '2009-03-14 09:30:00')"
          << "INSERT INTO SITES (SITE, DATE_CREATION) VALUES ('Annexe', '2009-03-15 09:30:00')";
        return s;
    }
    // The version is written but never read: one row has it, the other not.
    s << "INSERT INTO SITES (SITE, DATE_CREATION, VERSION) VALUES ('Entrepot', "
         "'2011-03-14 09:30:00', '1.2.0.0')"
      << "INSERT INTO SITES (SITE, DATE_CREATION) VALUES ('Annexe', '2011-03-15 09:30:00')"
      << "INSERT INTO T_HISTORIQUE_FIL (FIL_NOM, FIL_EVT_VALID) VALUES ('Nuit', 1)"
      // State the centralisation service writes.
      << "UPDATE T_LECTEURS_SUP SET CT_PORTE = 1, UTI_ID = 2 WHERE NUM_LECT = 1"
      << "UPDATE T_MODULES_SUP SET COM = 1 WHERE TYPE_MOD = 0 AND MOD_ID = 2";
    // The last two updates rely on rows that LECTEURS_BI and CENTRALES_BI wrote during the inserts
    // above. Without those rows they would change nothing and still succeed.
    return s;
}

// Executes the statements in order and stops at the first that fails; those already executed are
// not undone here.
bool FieldSiteDatabase::Run(const QStringList& statements) {
    QSqlDatabase& db = Connection();
    if (!db.isOpen()) {
        // No statement has run yet, so the reason comes from the file object and not from a query.
        error_ = file_.Error();
        return false;
    }
    for (const QString& sql : statements) {
        // Unprepared: a procedure's :name would be taken for a placeholder.
        QSqlQuery query(db);
        if (!query.exec(sql)) {
            error_ = sql + QStringLiteral(": ") + query.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace tess::test
