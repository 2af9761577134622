/*
 * Builds, in order, the SQL statements that create a site's Firebird database, and runs such
 * statements on a connection. The full list is put together from fixed table texts, from small
 * builders for the numbering procedures and key triggers, and from settings quoted into column
 * defaults; the first rows carry labels in the chosen language. The order of the list is the order
 * of execution: domains come before the tables that use them, and tables and sequences before the
 * triggers and procedures that name them. A caller can take the whole list, or only the statements
 * filed under one object name, and hand either to the executor. The executor stops at the first
 * failure and answers how many statements went through.
 */
#include "workstation/sitedb/SiteSchema.h"

#include "common/firebird/JoiningTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tess {

namespace {

// A text column default. The value has passed the settings' checks (no apostrophe); doubling
// apostrophes all the same keeps the literal closed whatever reaches this point.
QString Literal(QString value) {
    // SQL writes an apostrophe inside a literal as two, so O'B becomes 'O''B'. The quotes around
    // the value are part of the result: callers join it to the statement without adding their own.
    value.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// The creation procedures share one shape: walk the numbers in ascending order from the
// first number, take the first one missing, insert it with the label prefix followed by the
// number when the limit allows it, else answer the "full" value. Their tables stay small (at
// most 128 rows); the user table, up to 10 000 rows, has a procedure of its own below.
QString CreationProcedure(const QString& name, const QString& table, const QString& numberColumn,
                          const QString& labelColumn, int first, bool strictLimit, int whenFull) {
    // With rows 1, 2 and 4 and a first number of 1, the expected number goes 1, 2, 3; row 4
    // differs from 3, so the loop leaves and 3 is taken. An empty table gives the first number.
    // The walk needs every row to be at or above the first number, since a lower one would stop it
    // at once. The label column holds 16 characters and the prefix up to 11, which leaves five
    // digits for the number. All seven markers are filled by one `arg` call, so an inserted name
    // is not itself searched for markers.
    return QStringLiteral("CREATE OR ALTER PROCEDURE %1 (\n"
                          "  P_MAX INTEGER NOT NULL,\n"
                          "  P_LIB VARCHAR(11) NOT NULL)\n"
                          "RETURNS (\n"
                          "  P_ID INTEGER)\n"
                          "AS\n"
                          "DECLARE VARIABLE V_NUMERO INTEGER;\n"
                          "DECLARE VARIABLE V_ID INTEGER;\n"
                          "BEGIN\n"
                          "  V_NUMERO = %5;\n"
                          "  FOR SELECT %3 FROM %2 ORDER BY %3 INTO :V_ID DO\n"
                          "  BEGIN\n"
                          "    IF (V_ID <> V_NUMERO) THEN LEAVE;\n"
                          "    V_NUMERO = V_NUMERO + 1;\n"
                          "  END\n"
                          "  P_ID = V_NUMERO;\n"
                          "  IF (P_ID %6 P_MAX) THEN\n"
                          "    INSERT INTO %2 (%3, %4) VALUES (:P_ID, :P_LIB || :P_ID);\n"
                          "  ELSE\n"
                          "    P_ID = %7;\n"
                          "  SUSPEND;\n"
                          "END")
        .arg(name, table, numberColumn, labelColumn, QString::number(first),
             strictLimit ? QStringLiteral("<") : QStringLiteral("<="), QString::number(whenFull));
}

// The user creation procedure: same parameters, results and inserted row as the shared shape,
// but the walk starts from the candidates kept in `T_UTILISATEURS_LIBRES` instead of from the
// first number, so that a creation costs a few index look-ups whatever the number of users.
// The candidates hold every free number that follows a used one (or is the first number),
// plus numbers that may have been used since: the first candidate that is free is the first
// free number. Candidates up to the number taken are used afterwards and go. A candidate table
// emptied by hand falls back to the walk from the first number, one look-up per number.
QString UserCreationProcedure() {
    // With users 1, 2, 3 and 5 and candidates 3, 4 and 6, candidate 3 is used and passed over, 4
    // is free and taken, and the delete then leaves only 6, the next number to give out. V_NUMERO
    // stays null unless a free candidate is found, which is what starts the walk from 1. The
    // insert fires the trigger on the user table, which may add the number after P_ID; the delete
    // stops at P_ID, so that new candidate survives. When the limit is passed the answer is 0, and
    // neither table changes.
    return QStringLiteral("CREATE OR ALTER PROCEDURE SP_CREE_UTILISATEUR (\n"
                          "  P_MAX INTEGER NOT NULL,\n"
                          "  P_LIB VARCHAR(11) NOT NULL)\n"
                          "RETURNS (\n"
                          "  P_ID INTEGER)\n"
                          "AS\n"
                          "DECLARE VARIABLE V_NUMERO INTEGER;\n"
                          "DECLARE VARIABLE V_ID INTEGER;\n"
                          "BEGIN\n"
                          "  V_NUMERO = NULL;\n"
                          "  FOR SELECT UTI_ID FROM T_UTILISATEURS_LIBRES WHERE UTI_ID >= 1\n"
                          "      ORDER BY UTI_ID INTO :V_ID DO\n"
                          "  BEGIN\n"
                          "    IF (NOT EXISTS (SELECT 1 FROM T_UTILISATEURS_UTI\n"
                          "                    WHERE NUMERO = :V_ID)) THEN\n"
                          "    BEGIN\n"
                          "      V_NUMERO = V_ID;\n"
                          "      LEAVE;\n"
                          "    END\n"
                          "  END\n"
                          "  IF (V_NUMERO IS NULL) THEN\n"
                          "  BEGIN\n"
                          "    V_NUMERO = 1;\n"
                          "    WHILE (EXISTS (SELECT 1 FROM T_UTILISATEURS_UTI\n"
                          "                   WHERE NUMERO = :V_NUMERO)) DO\n"
                          "      V_NUMERO = V_NUMERO + 1;\n"
                          "  END\n"
                          "  P_ID = V_NUMERO;\n"
                          "  IF (P_ID <= P_MAX) THEN\n"
                          "  BEGIN\n"
                          "    INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) "
                          "VALUES (:P_ID, :P_LIB || :P_ID);\n"
                          "    DELETE FROM T_UTILISATEURS_LIBRES WHERE UTI_ID <= :P_ID;\n"
                          "  END\n"
                          "  ELSE\n"
                          "    P_ID = 0;\n"
                          "  SUSPEND;\n"
                          "END");
}

// A trigger that gives the key column the sequence's next value when an insert leaves it empty.
QString KeyTrigger(const QString& name, const QString& table, const QString& column,
                   const QString& sequence) {
    // `gen_id` with 1 advances the sequence and returns its new value. A key supplied by the
    // insert is kept and leaves the sequence where it is, so rows written with their own keys can
    // later meet the same number coming from the sequence. The lower-cased names still find their
    // objects because Firebird folds unquoted names to upper case.
    return QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2\n"
                          "ACTIVE BEFORE INSERT POSITION 0\n"
                          "AS\n"
                          "BEGIN\n"
                          "  if (new.%3 is null) then\n"
                          "    new.%3 = gen_id(%4, 1);\n"
                          "END")
        .arg(name, table.toLower(), column.toLower(), sequence.toLower());
}

// Texts of the first rows written into a new database. Each goes into a D_LIBELLE column, so it
// must be plain ASCII of at most 16 characters; "Administrateur", the longest, takes 14. The digit
// ending the sector and family labels is the number of the row it names, as in the labels the
// creation procedures build.
struct Labels {
    QString sector;
    QString family;
    QString administrator;
};

// French is the fallback: an offset other than the Spanish one gets the French labels instead of
// an error.
Labels LabelsFor(int languageOffset) {
    if (languageOffset == SiteSchema::SpanishOffset)
        return {QStringLiteral("Sector 1"), QStringLiteral("Familia 0"),
                QStringLiteral("Administrator")};
    return {QStringLiteral("Secteur 1"), QStringLiteral("Famille 0"),
            QStringLiteral("Administrateur")};
}

} // namespace

// The step number groups statements and never goes down along the list; several statements may
// share a step, as the user table does with its candidate table, index and trigger. Calling this
// touches no database. A new statement must be placed after everything it names, because the list
// is run from top to bottom.
QList<SiteSchemaStatement> SiteSchema::Statements(int languageOffset,
                                                  const SiteSchemaSettings& unchecked) {
    // Only the validated copy is read from here on; a setting added later must be taken from
    // `settings` as well, or it would reach the SQL without the checks.
    const SiteSchemaSettings settings = unchecked.Validated();
    // These four are ready-quoted literals joined into DEFAULT clauses, because a CREATE TABLE
    // statement takes no bound values. Their columns set the lengths: 32 characters for the
    // controller key, 6 for each of the two codes and 16 for the command key.
    const QString controllerKey = Literal(settings.controllerKey);
    const QString remoteAccessCode = Literal(settings.remoteAccessCode);
    const QString userCode = Literal(settings.userCode);
    const QString commandKey = Literal(settings.commandKey);
    const Labels labels = LabelsFor(languageOffset);

    QList<SiteSchemaStatement> s;
    // Appends to `s` by reference, so the order of the calls below is the order of the list.
    // Leaving `values` out matters later: the executor runs a statement without values directly,
    // and prepares and binds one that has them.
    const auto add = [&s](int step, const QString& object, const QString& sql,
                          const QVariantList& values = {}) {
        s.append({step, object, sql, values});
    };

    // The domain itself carries NOT NULL and has no default, so an insert into a table with a
    // D_LIBELLE column must give a label, even where the column definition does not say so.
    add(1, "D_LIBELLE", "CREATE DOMAIN D_LIBELLE AS VARCHAR(16) CHARACTER SET ASCII NOT NULL");
    // Columns of this domain take 1 when an insert leaves them out, although their own definitions
    // show no default.
    add(2, "D_SOCIETES", "CREATE DOMAIN D_SOCIETES AS BIGINT DEFAULT 1");

    // The creation timestamp is the key, so two rows cannot carry the same one. The other columns
    // may stay null.
    add(3, "SITES",
        "CREATE TABLE SITES (\n"
        "  SITE VARCHAR(36),\n"
        "  DATE_CREATION TIMESTAMP PRIMARY KEY,\n"
        "  NOM_CLIENT VARCHAR(36),\n"
        "  ADRESSE1 VARCHAR(32),\n"
        "  ADRESSE2 VARCHAR(32),\n"
        "  CODE_POSTAL VARCHAR(5),\n"
        "  VILLE VARCHAR(32),\n"
        "  TELEPHONE VARCHAR(20),\n"
        "  MEL VARCHAR(32),\n"
        "  LIBRE01 VARCHAR(64),\n"
        "  LIBRE02 VARCHAR(64),\n"
        "  LIBRE03 VARCHAR(64),\n"
        "  LIBRE04 VARCHAR(64),\n"
        "  LIBRE05 VARCHAR(64),\n"
        "  EVENT_SOUND VARCHAR(256),\n"
        "  VERSION VARCHAR(32))");

    add(4, "SECTEURS",
        "CREATE TABLE SECTEURS (\n"
        "  ID INTEGER NOT NULL PRIMARY KEY,\n"
        "  LIBELLE D_LIBELLE NOT NULL,\n"
        "  VALIDE CHAR(1) CHARACTER SET ASCII DEFAULT 'O',\n"
        "  PARENT INTEGER DEFAULT NULL)");
    // Written before the procedure of the next step is ever called, so number 1 is taken and the
    // first sector created afterwards gets 2. The values are bound to the question marks in the
    // order given.
    add(5, "SECTEURS", "INSERT INTO SECTEURS (ID, LIBELLE, VALIDE) VALUES (?, ?, ?)",
        {1, labels.sector, QStringLiteral("O")});
    // Numbers the rows of SECTEURS. The limit is inclusive: with P_MAX at 128, number 128 can
    // still be given, and 0 means that there is no room. Zero can carry that meaning because
    // numbering starts at 1.
    add(6, "SP_CREE_SOC",
        CreationProcedure("SP_CREE_SOC", "SECTEURS", "ID", "LIBELLE", 1, false, 0));

    // The label and the number are the two columns an insert has to supply, and they are the two
    // that the procedure of the next step writes; the rest start from the defaults below.
    add(7, "T_ANTIPASSBACK_APB",
        "CREATE TABLE T_ANTIPASSBACK_APB (\n"
        "  APB_ID INTEGER NOT NULL PRIMARY KEY,\n"
        "  APB_LIBELLE D_LIBELLE,\n"
        "  APB_VALIDE CHAR(1) CHARACTER SET ASCII DEFAULT 'O',\n"
        "  APB_SOCIETE D_SOCIETES,\n"
        "  APB_COMPORTEMENT CHAR(1) CHARACTER SET ASCII DEFAULT 'S',\n"
        "  APB_TEMPO SMALLINT DEFAULT 0,\n"
        "  APB_ENREGISTREMENT CHAR(1) CHARACTER SET ASCII DEFAULT 'B',\n"
        "  APB_CRISE CHAR(1) CHARACTER SET ASCII DEFAULT 'N',\n"
        "  APB_COMPTAGE CHAR(1) CHARACTER SET ASCII DEFAULT 'N',\n"
        "  APB_SEUIL INTEGER DEFAULT 0)");
    add(8, "SP_CREE_APB",
        CreationProcedure("SP_CREE_APB", "T_ANTIPASSBACK_APB", "APB_ID", "APB_LIBELLE", 1, false,
                          0));

    // CONFIG_NUM is the one column an insert must give; the others have a default or accept null.
    // The access code and the key are written into the table definition itself, so they serve rows
    // inserted later without those columns. Changing the settings afterwards alters neither this
    // definition nor the rows already stored.
    add(9, "CENTRALES",
        "CREATE TABLE CENTRALES (\n"
        "  CONFIG_REF VARCHAR(8) CHARACTER SET ASCII DEFAULT '6150',\n"
        "  CONFIG_VERSION VARCHAR(7) CHARACTER SET ASCII DEFAULT '100.000',\n"
        "  CONFIG_FONCT VARCHAR(1) CHARACTER SET ASCII DEFAULT 'A',\n"
        "  CONFIG_ARCHIT VARCHAR(1) CHARACTER SET ASCII DEFAULT 'A',\n"
        "  CONFIG_CONFIG VARCHAR(1) CHARACTER SET ASCII DEFAULT 'M',\n"
        "  CONFIG_ADR_IP VARCHAR(15) CHARACTER SET ASCII,\n"
        "  CONFIG_PORT VARCHAR(5) CHARACTER SET ASCII,\n"
        "  CONFIG_NUM INTEGER NOT NULL PRIMARY KEY,\n"
        "  CONFIG_COD_DIST VARCHAR(6) CHARACTER SET ASCII DEFAULT " +
            remoteAccessCode +
            ",\n"
            "  SORT_1 SMALLINT DEFAULT 0,\n"
            "  SORT_2 SMALLINT DEFAULT 0,\n"
            "  SORT_3 SMALLINT DEFAULT 0,\n"
            "  SORT_4 SMALLINT DEFAULT 0,\n"
            "  RES_DHCP VARCHAR(1) CHARACTER SET ASCII DEFAULT 'N',\n"
            "  RES_ADR_IP VARCHAR(15) CHARACTER SET ASCII,\n"
            "  RES_RES_MASQ VARCHAR(15) CHARACTER SET ASCII DEFAULT '255.255.255.0',\n"
            "  RES_PASSEREL VARCHAR(15) CHARACTER SET ASCII,\n"
            "  RES_DNS_DHCP VARCHAR(1) CHARACTER SET ASCII DEFAULT 'N',\n"
            "  RES_DNS VARCHAR(15) CHARACTER SET ASCII,\n"
            "  RES_PORT VARCHAR(5) CHARACTER SET ASCII DEFAULT '1025',\n"
            "  SEC_SIGNAL VARCHAR(1) CHARACTER SET ASCII DEFAULT 'N',\n"
            "  SEC_FIRE_1 VARCHAR(15) CHARACTER SET ASCII,\n"
            "  SEC_FIRE_2 VARCHAR(15) CHARACTER SET ASCII,\n"
            "  SEC_FIRE_3 VARCHAR(15) CHARACTER SET ASCII,\n"
            "  SEC_FIRE_4 VARCHAR(15) CHARACTER SET ASCII,\n"
            "  SEC_FIRE_5 VARCHAR(15) CHARACTER SET ASCII,\n"
            "  SEC_AUTOR VARCHAR(1) CHARACTER SET ASCII DEFAULT 'N',\n"
            "  SEC_ENCRYPT VARCHAR(32) CHARACTER SET ASCII DEFAULT " +
            controllerKey +
            ",\n"
            "  REGL_LIBELLE VARCHAR(16) CHARACTER SET ASCII DEFAULT 'Tessaline',\n"
            "  REGL_EDF VARCHAR(4) CHARACTER SET ASCII DEFAULT '0600',\n"
            "  HORL_MIS_HEUR VARCHAR(1) CHARACTER SET ASCII DEFAULT 'O',\n"
            "  HORL_SERV_SNTP VARCHAR(32) CHARACTER SET ASCII,\n"
            "  HORL_PORT_SNTP VARCHAR(5) CHARACTER SET ASCII DEFAULT '123',\n"
            "  HORL_FAIS_UTC VARCHAR(3) CHARACTER SET ASCII DEFAULT '+1',\n"
            "  HORL_ETE_HIV VARCHAR(1) CHARACTER SET ASCII DEFAULT 'A',\n"
            "  HORL_H_ETE DATE,\n"
            "  HORL_H_HIV DATE,\n"
            "  HORL_DATE_C DATE,\n"
            "  HORL_HEUR_C TIME,\n"
            "  CENT_MOD_CON VARCHAR(1) CHARACTER SET ASCII DEFAULT 'N',\n"
            "  CENT_ADR_IP VARCHAR(32) CHARACTER SET ASCII,\n"
            "  CENT_PORT_IP VARCHAR(5) CHARACTER SET ASCII DEFAULT '10025',\n"
            "  CENT_COD_SITE VARCHAR(8) CHARACTER SET ASCII,\n"
            "  CENT_ENCRYPT VARCHAR(32) CHARACTER SET ASCII,\n"
            "  DDNS_SERV VARCHAR(32) CHARACTER SET ASCII,\n"
            "  DDNS_NOM_HOTE VARCHAR(32) CHARACTER SET ASCII,\n"
            "  DDNS_NOM_UTIL VARCHAR(32) CHARACTER SET ASCII,\n"
            "  DDNS_MDP VARCHAR(32) CHARACTER SET ASCII,\n"
            "  DDNS_INTERV SMALLINT DEFAULT 10)");

    // ID_CENTRALE is a plain column. No table in this schema declares a foreign key, so the engine
    // accepts a reader whose ID_CENTRALE matches no row, and deleting a row of CENTRALES leaves
    // its readers in place.
    add(10, "LECTEURS",
        "CREATE TABLE LECTEURS (\n"
        "  NUM_LECT INTEGER PRIMARY KEY,\n"
        "  ID_CENTRALE INTEGER NOT NULL,\n"
        "  NUMERO_BUS SMALLINT,\n"
        "  VALIDE CHAR(1) CHARACTER SET ASCII DEFAULT 'O',\n"
        "  LIBELLE D_LIBELLE,\n"
        "  CT_PORTE SMALLINT DEFAULT 1,\n"
        "  AUTOR_PASG SMALLINT DEFAULT 30,\n"
        "  ALARME SMALLINT DEFAULT 60,\n"
        "  FORCE CHAR(1) CHARACTER SET ASCII DEFAULT 'N',\n"
        "  BUZZER CHAR(1) CHARACTER SET ASCII DEFAULT 'N',\n"
        "  TEMP_RELAIS SMALLINT DEFAULT 10,\n"
        "  CDE_RELAIS CHAR(1) CHARACTER SET ASCII DEFAULT 'N',\n"
        "  ACC_LIBRE INTEGER DEFAULT 0,\n"
        "  POUS_ENTREE CHAR(1) CHARACTER SET ASCII DEFAULT 'N',\n"
        "  DEGRADE SMALLINT DEFAULT 0,\n"
        "  BADGE VARCHAR(16) CHARACTER SET ASCII,\n"
        "  LG_BADGE SMALLINT DEFAULT 13,\n"
        "  SAS CHAR(1) CHARACTER SET ASCII DEFAULT 'N',\n"
        "  SOCIETE D_SOCIETES,\n"
        "  ACCOMPAGNE SMALLINT DEFAULT 0,\n"
        "  ZONE_APB SMALLINT DEFAULT 1,\n"
        "  MODE_APB CHAR(1) CHARACTER SET ASCII DEFAULT 'D',\n"
        "  CLAVIER SMALLINT DEFAULT 0,\n"
        "  CLAVIER_BUS SMALLINT DEFAULT 1,\n"
        "  CLAVIER_ADR SMALLINT DEFAULT 0,\n"
        "  CLAVIER_NUM SMALLINT DEFAULT 1,\n"
        "  PRESENCE CHAR(1) CHARACTER SET ASCII DEFAULT 'N',\n"
        "  CRISE SMALLINT DEFAULT 0,\n"
        "  MODELE SMALLINT DEFAULT 0,\n"
        "  REF CHAR(1) CHARACTER SET ASCII DEFAULT 0)");

    // VXM_ID is worked out by the engine and cannot be written. For ID_CENTRALE 2, bus 3 and
    // address 5 it gives 64 + 32 + 5 = 101. The numbers stay distinct while the bus keeps to 1 to
    // 4 and the address to a run of 16 values. A null bus or address makes VXM_ID null.
    add(11, "T_VXM",
        "CREATE TABLE T_VXM (\n"
        "  ID_CENTRALE INTEGER NOT NULL,\n"
        "  VXM_BUS SMALLINT,\n"
        "  VXM_ADR SMALLINT,\n"
        "  VXM_ID SMALLINT COMPUTED BY (((ID_CENTRALE - 1) * 64) + ((VXM_BUS - 1) * 16) + "
        "VXM_ADR),\n"
        "  VXM_REF CHAR(1) CHARACTER SET ASCII DEFAULT 0)");

    // FAM_ID starts at 0 here, unlike the other numbered tables, and 0 is a real row: it is the
    // default family of the user table.
    add(12, "T_FAMILLES_FAM",
        "CREATE TABLE T_FAMILLES_FAM (\n"
        "  FAM_ID INTEGER PRIMARY KEY,\n"
        "  FAM_LIBELLE D_LIBELLE,\n"
        "  FAM_VALIDE CHAR(1) CHARACTER SET ASCII DEFAULT 'O',\n"
        "  FAM_SOCIETE D_SOCIETES,\n"
        "  FAM_ASCENSEURS SMALLINT DEFAULT 0,\n"
        "  GRA_ID INTEGER,\n"
        "  FAM_ASCENSEURS_CRISE SMALLINT DEFAULT 0,\n"
        "  GRA_ID_CRISE INTEGER,\n"
        "  FAM_LECTEURS SMALLINT DEFAULT 0,\n"
        "  GRL_PRINCIPAL INTEGER,\n"
        "  GRL_ADDITIONNEL INTEGER,\n"
        "  FAM_LECTEURS_CRISE SMALLINT DEFAULT 0,\n"
        "  GRL_PRINCIPAL_CRISE INTEGER,\n"
        "  GRL_ADDITIONNEL_CRISE INTEGER,\n"
        "  FAM_REST_HORAIRE INTEGER DEFAULT 0,\n"
        "  FAM_REST_HORAIRE_CRISE INTEGER DEFAULT 0)");
    // Family 0 has to exist because a user inserted without a family gets FAM_ID 0. Nothing in the
    // engine enforces that link, so removing this row would leave such users pointing at no
    // family.
    add(13, "T_FAMILLES_FAM",
        "INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE, FAM_VALIDE) VALUES (?, ?, ?)",
        {0, labels.family, QStringLiteral("O")});
    // Numbering starts at 0, so the limit is strict and "full" is -1. With P_MAX at 128 the
    // numbers run from 0 to 127, which is still 128 rows, and 0 cannot mean "full" as it does for
    // the other procedures. Since family 0 is already there, the first call gives 1.
    add(14, "SP_CREE_FAM",
        CreationProcedure("SP_CREE_FAM", "T_FAMILLES_FAM", "FAM_ID", "FAM_LIBELLE", 0, true, -1));

    // An insert must give the number and the label, which are the two columns SP_CREE_UTILISATEUR
    // writes. The primary key on NUMERO also provides the index behind the EXISTS tests of that
    // procedure and of the candidate trigger, so dropping it would turn each test into a scan.
    add(15, "T_UTILISATEURS_UTI",
        "CREATE TABLE T_UTILISATEURS_UTI (\n"
        "  NUMERO INTEGER NOT NULL PRIMARY KEY,\n"
        "  AJOUT_UTIL DATE DEFAULT CURRENT_DATE,\n"
        "  UTI_LIBELLE D_LIBELLE,\n"
        "  CODE VARCHAR(6) CHARACTER SET ASCII,\n"
        "  FAM_ID INTEGER DEFAULT 0,\n"
        "  CONTRAINTE CHAR(1) CHARACTER SET ASCII DEFAULT 'N',\n"
        "  MODIFICAT INTEGER DEFAULT 2,\n"
        "  BADG_CODE CHAR(1) CHARACTER SET ASCII DEFAULT 'N',\n"
        "  DATE_VALIDE TIMESTAMP,\n"
        "  DATE_EXPIRE TIMESTAMP,\n"
        "  UTI_CPT_ACCES INTEGER DEFAULT 0,\n"
        "  UTI_REST_HORAIRE INTEGER DEFAULT 1,\n"
        "  UTI_REST_HORAIRE_CRISE INTEGER DEFAULT 1,\n"
        "  UTI_STATUT INTEGER DEFAULT 1,\n"
        "  UTI_STATUT_CRISE INTEGER DEFAULT 1,\n"
        "  ACCOMPAGNE INTEGER DEFAULT 0,\n"
        "  ANTIPASB CHAR(1) CHARACTER SET ASCII DEFAULT 'O',\n"
        "  UTI_LECTEURS SMALLINT DEFAULT 1,\n"
        "  GRL_PRINCIPAL INTEGER,\n"
        "  GRL_ADDITIONNEL INTEGER,\n"
        "  UTI_LECTEURS_CRISE SMALLINT DEFAULT 1,\n"
        "  GRL_PRINCIPAL_CRISE INTEGER,\n"
        "  GRL_ADDITIONNEL_CRISE INTEGER,\n"
        "  UTI_ASCENSEURS SMALLINT DEFAULT 1,\n"
        "  GRA_ID INTEGER,\n"
        "  UTI_ASCENSEURS_CRISE SMALLINT DEFAULT 1,\n"
        "  GRA_ID_CRISE INTEGER,\n"
        "  BDG_TYPE1 SMALLINT DEFAULT 0,\n"
        "  BDG_NUMERO1 VARCHAR(16) CHARACTER SET ASCII,\n"
        "  BDG_STATUT1 SMALLINT DEFAULT 0,\n"
        "  BDG_TYPE2 SMALLINT DEFAULT 0,\n"
        "  BDG_NUMERO2 VARCHAR(16) CHARACTER SET ASCII,\n"
        "  BDG_STATUT2 SMALLINT DEFAULT 0,\n"
        "  BDG_TYPE3 SMALLINT DEFAULT 0,\n"
        "  BDG_NUMERO3 VARCHAR(16) CHARACTER SET ASCII,\n"
        "  BDG_STATUT3 SMALLINT DEFAULT 0,\n"
        "  BDG_DETAIL VARCHAR(16) CHARACTER SET ASCII,\n"
        "  UTI_SOCIETE D_SOCIETES)");
    // The candidates of `SP_CREE_UTILISATEUR`, kept by a trigger whatever writes the user table
    // (the procedure, an import, a hand-made insert, a delete or a renumbering): a number freed
    // becomes a candidate, and so does the number after one that gets used when it is free.
    // Duplicates and used numbers are allowed, so that concurrent writers never collide on a
    // candidate row. Number 1 starts as the candidate of the empty table.
    add(15, "T_UTILISATEURS_LIBRES",
        "CREATE TABLE T_UTILISATEURS_LIBRES (\n"
        "  UTI_ID INTEGER NOT NULL)");
    add(15, "T_UTILISATEURS_LIBRES", "INSERT INTO T_UTILISATEURS_LIBRES (UTI_ID) VALUES (?)", {1});
    // Serves both the ordered read of the candidates and the delete up to the number taken. It
    // must stay non-unique, since the same candidate may be stored more than once.
    add(15, "IX_UTILISATEURS_LIBRES",
        "CREATE INDEX IX_UTILISATEURS_LIBRES ON T_UTILISATEURS_LIBRES (UTI_ID)");
    // Inserting 5 while 6 is free adds candidate 6; deleting 5 adds 5; renumbering 5 to 8 adds 5,
    // and 9 when that is free. An update that keeps the number exits at once, so ordinary edits of
    // a user add nothing. The trigger runs after the change so that the test on the next number
    // sees the table as it has become. The comparison with 2147483647, the largest INTEGER, keeps
    // the addition of 1 from overflowing.
    add(15, "UTILISATEURS_LIBRES_AIUD",
        "CREATE OR ALTER TRIGGER UTILISATEURS_LIBRES_AIUD FOR T_UTILISATEURS_UTI\n"
        "ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0\n"
        "AS\n"
        "BEGIN\n"
        "  if (not inserting) then\n"
        "  begin\n"
        "    if (updating and new.numero = old.numero) then\n"
        "      exit;\n"
        "    insert into t_utilisateurs_libres (uti_id) values (old.numero);\n"
        "  end\n"
        "  if (not deleting and new.numero < 2147483647) then\n"
        "    if (not exists (select 1 from t_utilisateurs_uti\n"
        "                    where numero = new.numero + 1)) then\n"
        "      insert into t_utilisateurs_libres (uti_id) values (new.numero + 1);\n"
        "END");
    // Has to follow the tables of step 15, because Firebird resolves the tables a procedure names
    // when it is created.
    add(16, "SP_CREE_UTILISATEUR", UserCreationProcedure());

    // Keeping one row per user is up to the code that writes here: UTI_ID is neither a key nor
    // unique, and a second row for a user would make the view below list him twice.
    add(17, "T_INFOS_UTILISATEURS_IFU",
        "CREATE TABLE T_INFOS_UTILISATEURS_IFU (\n"
        "  UTI_ID INTEGER NOT NULL,\n"
        "  IFU_NOM VARCHAR(32),\n"
        "  IFU_PRENOM VARCHAR(32),\n"
        "  IFU_LIBRE1 VARCHAR(64),\n"
        "  IFU_LIBRE2 VARCHAR(64),\n"
        "  IFU_LIBRE3 VARCHAR(64),\n"
        "  IFU_LIBRE4 VARCHAR(64),\n"
        "  IFU_LIBRE5 VARCHAR(64),\n"
        "  IFU_PHOTO BLOB SUB_TYPE 0 SEGMENT SIZE 16384)");
    // The user lists, the identifier list and the import join this table by user number: without
    // an index each joined row scans it whole (40 000 identifiers took minutes to list).
    add(17, "IX_INFOS_UTILISATEURS_UTI",
        "CREATE INDEX IX_INFOS_UTILISATEURS_UTI ON T_INFOS_UTILISATEURS_IFU (UTI_ID)");
    // The outer join keeps a user who has no details row; he is listed with a null photo. An inner
    // join would drop him from the view.
    add(18, "V_UTILISATEURS",
        "CREATE VIEW V_UTILISATEURS (AJOUT_UTIL, NUMERO, UTI_LIBELLE, UTI_STATUT, FAM_ID, "
        "IFU_PHOTO)\n"
        "AS\n"
        "SELECT U.AJOUT_UTIL, U.NUMERO, U.UTI_LIBELLE, U.UTI_STATUT, U.FAM_ID, I.IFU_PHOTO\n"
        "FROM T_UTILISATEURS_UTI U\n"
        "LEFT OUTER JOIN T_INFOS_UTILISATEURS_IFU I ON U.NUMERO = I.UTI_ID");
    // User 1 differs from a freshly created user in three columns: MODIFICAT is 3 instead of 2,
    // ANTIPASB 'N' instead of 'O', and UTI_STATUT_CRISE 0 instead of 1. The candidate trigger
    // already exists at this point, so this insert adds candidate 2. Candidate 1 stays behind as a
    // used number; the first call of SP_CREE_UTILISATEUR skips it, takes 2 and clears both.
    add(19, "T_UTILISATEURS_UTI",
        "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, FAM_ID, MODIFICAT, ANTIPASB, "
        "UTI_STATUT_CRISE) VALUES (?, ?, ?, ?, ?, ?)",
        {1, labels.administrator, 0, 3, QStringLiteral("N"), 0});
    // Gives user 1 his details row, with every column but the number left null.
    add(20, "T_INFOS_UTILISATEURS_IFU", "INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID) VALUES (?)",
        {1});

    // Holds the last known state of each user, apart from his settings. The trigger of the next
    // step adds and removes the rows, and the event trigger of step 53 fills APB_ID and MOD_ID; no
    // trigger here writes APB_DATE.
    add(21, "T_UTILISATEURS_SUP",
        "CREATE TABLE T_UTILISATEURS_SUP (\n"
        "  UTI_ID INTEGER,\n"
        "  APB_ID INTEGER,\n"
        "  APB_DATE TIMESTAMP,\n"
        "  MOD_ID INTEGER)");
    // Runs inside the statement that inserts or deletes the user, so the two tables change
    // together: if that statement fails, the supervision row is undone with it. The row starts
    // with only the number, its other columns null. A user present before the trigger was created
    // gets no row from it.
    add(22, "UTILISATEURS_BI",
        "CREATE OR ALTER TRIGGER UTILISATEURS_BI FOR T_UTILISATEURS_UTI\n"
        "ACTIVE BEFORE INSERT OR DELETE POSITION 0\n"
        "AS\n"
        "BEGIN\n"
        "  if (inserting) then\n"
        "    insert into t_utilisateurs_sup (uti_id) values (new.numero);\n"
        "  if (deleting) then\n"
        "    delete from t_utilisateurs_sup where uti_id = old.numero;\n"
        "END");
    // User 1 is written before the trigger exists, so his supervision row is written here, after
    // it: without it the zone trigger of the event table would never track him. Filed under an
    // object name of its own so that the upgrade, which creates the table by its name and fills
    // the rows of the users it finds, does not run it.
    add(22, "T_UTILISATEURS_SUP_1", "INSERT INTO T_UTILISATEURS_SUP (UTI_ID) VALUES (?)", {1});

    // BDG_ID may be left out of an insert, since the trigger of step 26 fills it before the key is
    // checked. BDG_NUMERO is required but not unique, so the table itself accepts the same
    // identifier twice.
    add(23, "T_BADGES_BDG",
        "CREATE TABLE T_BADGES_BDG (\n"
        "  BDG_ID BIGINT PRIMARY KEY,\n"
        "  BDG_TYPE SMALLINT,\n"
        "  BDG_NUMERO VARCHAR(16) CHARACTER SET ASCII NOT NULL,\n"
        "  BDG_STATUT SMALLINT DEFAULT 0,\n"
        "  BDG_DATE_CREATION TIMESTAMP DEFAULT CURRENT_TIMESTAMP,\n"
        "  BDG_SOCIETES D_SOCIETES,\n"
        "  UTI_ID INTEGER)");
    // The sequence comes before the trigger that names it. This statement fails if the sequence
    // already exists, unlike the CREATE OR ALTER texts, which can be run again.
    add(24, "GEN_BADGES_ID", "CREATE SEQUENCE GEN_BADGES_ID");
    // Suited to an empty table only: restarting the sequence once rows exist would hand out keys
    // already in use. It is filed under the same object name as the creation, so asking for that
    // object returns both statements, in this order.
    add(25, "GEN_BADGES_ID", "ALTER SEQUENCE GEN_BADGES_ID RESTART WITH 0");
    add(26, "BADGES_BI", KeyTrigger("BADGES_BI", "T_BADGES_BDG", "BDG_ID", "GEN_BADGES_ID"));
    // A user's identifiers are looked up by his number (the import, the user editor, a user's
    // deletion): without an index each look-up scans every identifier of the site.
    add(26, "IX_BADGES_UTI", "CREATE INDEX IX_BADGES_UTI ON T_BADGES_BDG (UTI_ID)");

    add(27, "T_HORAIRES_UTILISATEURS_HRU",
        "CREATE TABLE T_HORAIRES_UTILISATEURS_HRU (\n"
        "  HRU_ID INTEGER NOT NULL PRIMARY KEY,\n"
        "  HRU_LIBELLE D_LIBELLE,\n"
        "  HRU_VALIDE CHAR(1) CHARACTER SET ASCII DEFAULT 'O',\n"
        "  FER_ID INTEGER,\n"
        "  HRU_SOCIETE D_SOCIETES)");
    // Many rows may share one HRU_ID, and nothing ties them to their schedule: deleting the
    // schedule leaves its rows here, and a new schedule that reuses the freed number would find
    // them again. Whoever deletes a schedule has to delete these rows too.
    add(28, "T_PAS_UTILISATEURS_PAU",
        "CREATE TABLE T_PAS_UTILISATEURS_PAU (\n"
        "  HRU_ID INTEGER NOT NULL,\n"
        "  PAU_JOUR SMALLINT,\n"
        "  PAU_ACTIVITE SMALLINT,\n"
        "  PAU_HEURE TIME)");
    // Writes only the number and the label; FER_ID stays null, and the validity and company
    // columns take their defaults.
    add(29, "SP_CREE_HRU",
        CreationProcedure("SP_CREE_HRU", "T_HORAIRES_UTILISATEURS_HRU", "HRU_ID", "HRU_LIBELLE", 1,
                          false, 0));

    // Same columns as the user schedules, but in a table with its own numbering, so schedule 1 can
    // exist in both and a number means nothing without its table.
    add(30, "T_HORAIRES_AUTOMATISMES_HRA",
        "CREATE TABLE T_HORAIRES_AUTOMATISMES_HRA (\n"
        "  HRA_ID INTEGER NOT NULL PRIMARY KEY,\n"
        "  HRA_LIBELLE D_LIBELLE,\n"
        "  HRA_VALIDE CHAR(1) CHARACTER SET ASCII DEFAULT 'O',\n"
        "  FER_ID INTEGER,\n"
        "  HRA_SOCIETE D_SOCIETES)");
    // As with the user schedules, removing the parent row leaves these behind. Here HRA_ID also
    // accepts null, which T_PAS_UTILISATEURS_PAU does not allow for its HRU_ID.
    add(31, "T_PAS_AUTOMATISMES_PAA",
        "CREATE TABLE T_PAS_AUTOMATISMES_PAA (\n"
        "  HRA_ID INTEGER,\n"
        "  PAA_JOUR SMALLINT,\n"
        "  PAA_ACTIVITE SMALLINT,\n"
        "  PAA_HEURE TIME)");
    add(32, "SP_CREE_HRA",
        CreationProcedure("SP_CREE_HRA", "T_HORAIRES_AUTOMATISMES_HRA", "HRA_ID", "HRA_LIBELLE", 1,
                          false, 0));

    // The two schedule tables above already have an FER_ID column. They can be created before this
    // table because they declare no foreign key; adding one would mean moving this step ahead of
    // them.
    add(33, "T_JOURS_FERIES_FER",
        "CREATE TABLE T_JOURS_FERIES_FER (\n"
        "  FER_ID INTEGER NOT NULL PRIMARY KEY,\n"
        "  FER_LIBELLE D_LIBELLE,\n"
        "  FER_VALIDE CHAR(1) CHARACTER SET ASCII DEFAULT 'O',\n"
        "  FER_SOCIETE D_SOCIETES)");
    add(34, "T_PAS_FERIES_PAF",
        "CREATE TABLE T_PAS_FERIES_PAF (\n"
        "  FER_ID INTEGER NOT NULL,\n"
        "  PAF_DEBUT DATE,\n"
        "  PAF_FIN DATE,\n"
        "  PAF_REP SMALLINT DEFAULT 0)");
    // Reuses the lowest gap: after holiday 2 of 1, 2 and 3 is deleted, the next one created is 2
    // again, so rows still filed under the old number would attach to the new one.
    add(35, "SP_CREE_FER",
        CreationProcedure("SP_CREE_FER", "T_JOURS_FERIES_FER", "FER_ID", "FER_LIBELLE", 1, false,
                          0));

    add(36, "T_GRP_LECTEURS_GRL",
        "CREATE TABLE T_GRP_LECTEURS_GRL (\n"
        "  GRL_ID INTEGER NOT NULL PRIMARY KEY,\n"
        "  GRL_LIBELLE D_LIBELLE,\n"
        "  GRL_VALIDE CHAR(1) CHARACTER SET ASCII DEFAULT 'O',\n"
        "  GRL_SOCIETE D_SOCIETES)");
    add(37, "SP_CREE_GRL",
        CreationProcedure("SP_CREE_GRL", "T_GRP_LECTEURS_GRL", "GRL_ID", "GRL_LIBELLE", 1, false,
                          0));
    // Has no key, so the same group and reader can be stored twice; avoiding duplicates is up to
    // the writer. HRU_ID may be null.
    add(38, "TJ_GRL_LEC",
        "CREATE TABLE TJ_GRL_LEC (\n"
        "  GRL_ID INTEGER NOT NULL,\n"
        "  NUM_LECT INTEGER NOT NULL,\n"
        "  HRU_ID INTEGER)");

    add(39, "T_GRP_ASCENSEURS_GRA",
        "CREATE TABLE T_GRP_ASCENSEURS_GRA (\n"
        "  GRA_ID INTEGER NOT NULL PRIMARY KEY,\n"
        "  GRA_LIBELLE D_LIBELLE,\n"
        "  GRA_VALIDE CHAR(1) CHARACTER SET ASCII DEFAULT 'O',\n"
        "  GRA_SOCIETE D_SOCIETES)");
    add(40, "SP_CREE_GRA",
        CreationProcedure("SP_CREE_GRA", "T_GRP_ASCENSEURS_GRA", "GRA_ID", "GRA_LIBELLE", 1, false,
                          0));

    // Unlike the reader and lift groups, this table has no company column.
    add(41, "T_GRP_SORTIES_GRS",
        "CREATE TABLE T_GRP_SORTIES_GRS (\n"
        "  GRS_ID INTEGER NOT NULL PRIMARY KEY,\n"
        "  GRS_LIBELLE D_LIBELLE,\n"
        "  GRS_VALIDE CHAR(1) CHARACTER SET ASCII DEFAULT 'O')");
    add(42, "SP_CREE_GRS",
        CreationProcedure("SP_CREE_GRS", "T_GRP_SORTIES_GRS", "GRS_ID", "GRS_LIBELLE", 1, false,
                          0));
    // All three columns are required. VXM_ID shares its name with the computed column of T_VXM,
    // whose value changes when the controller, bus or address of a module changes; rows stored
    // here do not follow such a change.
    add(43, "TJ_GRS_VXM",
        "CREATE TABLE TJ_GRS_VXM (\n"
        "  GRS_ID INTEGER NOT NULL,\n"
        "  VXM_ID INTEGER NOT NULL,\n"
        "  VXM_OUT INTEGER NOT NULL)");
    // Only GRA_ID is required. There is no key, so one group can have any number of rows,
    // including identical ones.
    add(44, "TJ_GRA_LEC",
        "CREATE TABLE TJ_GRA_LEC (\n"
        "  GRA_ID INTEGER NOT NULL,\n"
        "  LEC_ID INTEGER,\n"
        "  GRS_ID INTEGER)");

    // SECT_COND is a fixed-length CHAR, so a value shorter than 32 characters is padded with
    // blanks. Code that reads it by position should expect blanks after a short value.
    add(45, "T_SORTIES_VXM",
        "CREATE TABLE T_SORTIES_VXM (\n"
        "  NUM_SORT INTEGER NOT NULL PRIMARY KEY,\n"
        "  VXM_ID INTEGER NOT NULL,\n"
        "  REF CHAR(1) CHARACTER SET ASCII,\n"
        "  FONCTIONS SMALLINT,\n"
        "  MODE CHAR(1) CHARACTER SET ASCII DEFAULT 'A',\n"
        "  TEMPO SMALLINT,\n"
        "  POLARITE SMALLINT,\n"
        "  SOCIETE D_SOCIETES,\n"
        "  SECT_COND CHAR(32) CHARACTER SET ASCII DEFAULT 'IIIIIIIIIIIIIIIIIIIIIIIIIIIIIIII',\n"
        "  HORL_AUTO SMALLINT,\n"
        "  LIBELLE D_LIBELLE)");

    // `TdmSite::CreateEventSettingsTable`
    add(46, "T_PARAM_EVENEMENTS_PEV",
        "CREATE TABLE T_PARAM_EVENEMENTS_PEV (\n"
        "  EV_ID INTEGER NOT NULL,\n"
        "  PEV_DUREE INTEGER)");

    // `TdmSite::CreateReportsTable`
    add(47, "T_RAPPORTS_RAP",
        "CREATE TABLE T_RAPPORTS_RAP (\n"
        "  RAP_ID INTEGER NOT NULL,\n"
        "  RAP_NOM VARCHAR(40),\n"
        "  RAP_AFFICHAGE SMALLINT,\n"
        "  RAP_DATE_DEBUT TIMESTAMP,\n"
        "  RAP_DATE_FIN TIMESTAMP,\n"
        "  RAP_FORMAT_EXPORT SMALLINT,\n"
        "  RAP_REPERTOIRE_EXPORT VARCHAR(260),\n"
        "  RAP_MAIL_EXPORT VARCHAR(320),\n"
        "  RAP_DECLENCHEUR SMALLINT,\n"
        "  RAP_DATE_TACHE TIMESTAMP)");
    // The sequence, its restart and the trigger share the table's step here, while the identifier
    // table spreads them over several. Their order within the step still counts, because the
    // trigger names both the table and the sequence.
    add(47, "GEN_RAPPORTS_ID", "CREATE SEQUENCE GEN_RAPPORTS_ID");
    add(47, "GEN_RAPPORTS_ID", "ALTER SEQUENCE GEN_RAPPORTS_ID RESTART WITH 0");
    // RAP_ID is NOT NULL but not a primary key, so this trigger supplies the number when it is
    // left out, while nothing refuses a duplicate supplied by hand.
    add(47, "RAPPORTS_BI",
        KeyTrigger("RAPPORTS_BI", "T_RAPPORTS_RAP", "RAP_ID", "GEN_RAPPORTS_ID"));

    // Each column has a default, so a row can be inserted without giving any value. No row is
    // written here, and with no key the table does not limit itself to one.
    add(48, "CONNEXION",
        "CREATE TABLE CONNEXION (\n"
        "  RESEAU VARCHAR(1) CHARACTER SET ASCII DEFAULT 'U',\n"
        "  FONCTIONNEMENT VARCHAR(1) CHARACTER SET ASCII DEFAULT 'P',\n"
        "  DEMARRAGE VARCHAR(1) CHARACTER SET ASCII DEFAULT 'N',\n"
        "  MEM_REGLAGES VARCHAR(1) CHARACTER SET ASCII DEFAULT 'O',\n"
        "  CENT_TCP_IP VARCHAR(10) CHARACTER SET ASCII DEFAULT 'NNNNNNNNNN',\n"
        "  CENT_USB SMALLINT DEFAULT -1,\n"
        "  MONIT_SERV VARCHAR(1) CHARACTER SET ASCII DEFAULT 'N',\n"
        "  MONIT_CENT VARCHAR(10) CHARACTER SET ASCII DEFAULT 'NNNNNNNNNN',\n"
        "  MONIT_PORT VARCHAR(5) CHARACTER SET ASCII DEFAULT '10025',\n"
        "  CLE_QUORVANE VARCHAR(16) CHARACTER SET ASCII DEFAULT " +
            commandKey + ")");

    // Uses the same controller key and remote access code as CENTRALES, so new rows in the two
    // tables start with matching values. Changing which setting feeds one of them means changing
    // the other as well.
    add(49, "IDENTIFICATION",
        "CREATE TABLE IDENTIFICATION (\n"
        "  NUM_CENT SMALLINT NOT NULL PRIMARY KEY,\n"
        "  COD_DISTANT VARCHAR(6) CHARACTER SET ASCII DEFAULT " +
            remoteAccessCode +
            ",\n"
            "  COD_UTIL VARCHAR(6) CHARACTER SET ASCII DEFAULT " +
            userCode +
            ",\n"
            "  REFERENCE VARCHAR(8) CHARACTER SET ASCII DEFAULT '6150',\n"
            "  VERSION_ VARCHAR(7) CHARACTER SET ASCII DEFAULT '100.000',\n"
            "  PORT INTEGER DEFAULT 1025,\n"
            "  ADRESSE_IP VARCHAR(32) CHARACTER SET ASCII,\n"
            "  ENCRYPT VARCHAR(32) CHARACTER SET ASCII DEFAULT " +
            controllerKey +
            ",\n"
            "  CHOIX_RESEAU VARCHAR(4) CHARACTER SET ASCII DEFAULT 'LAN',\n"
            "  PORT_LAN INTEGER DEFAULT 1025,\n"
            "  ADRESSE_LAN VARCHAR(32) CHARACTER SET ASCII,\n"
            "  PORT_WAN INTEGER DEFAULT 1025,\n"
            "  ADRESSE_WAN VARCHAR(32) CHARACTER SET ASCII,\n"
            "  PORT_GPRS INTEGER DEFAULT 1025,\n"
            "  ADRESSE_GPRS VARCHAR(32) CHARACTER SET ASCII)");

    // Names are stored as text beside the numbers, so an event keeps the names it was recorded
    // with after a user or module is renamed or deleted. EVEN_NUMERO and EVEN_NUM_ACTION also
    // drive the trigger of step 53, which reads them on each insert.
    add(50, "T_EVENEMENTS_EVEN",
        "CREATE TABLE T_EVENEMENTS_EVEN (\n"
        "  EVEN_ID BIGINT PRIMARY KEY,\n"
        "  EVEN_TIME_RECPT TIMESTAMP,\n"
        "  EVEN_TIME_EVEN TIMESTAMP,\n"
        "  EVEN_JXR SMALLINT NOT NULL,\n"
        "  EVEN_COD_SITE VARCHAR(8) CHARACTER SET ASCII NOT NULL,\n"
        "  EVEN_NUMERO SMALLINT NOT NULL,\n"
        "  EVEN_LIBELLE VARCHAR(32) NOT NULL,\n"
        "  EVEN_NUM_ACTION SMALLINT NOT NULL,\n"
        "  EVEN_LIB_ACTION VARCHAR(32) NOT NULL,\n"
        "  EVEN_NUM_UTIL INTEGER,\n"
        "  EVEN_NOM_UTIL VARCHAR(65),\n"
        "  EVEN_NUM_BADGE VARCHAR(16) CHARACTER SET ASCII,\n"
        "  EVEN_NUM_CENT SMALLINT,\n"
        "  EVEN_NOM_CENT VARCHAR(16) CHARACTER SET ASCII,\n"
        "  EVEN_TYP_MODUL VARCHAR(8) CHARACTER SET ASCII,\n"
        "  EVEN_NUM_MODUL INTEGER,\n"
        "  EVEN_LIB_MODUL VARCHAR(16) CHARACTER SET ASCII,\n"
        "  EVEN_TYP_AUTRE VARCHAR(8) CHARACTER SET ASCII,\n"
        "  EVEN_NUM_AUTRE INTEGER,\n"
        "  EVEN_LIB_AUTRE VARCHAR(16) CHARACTER SET ASCII,\n"
        "  EVEN_SOCIETES D_SOCIETES,\n"
        "  EVEN_CPT_CENT BIGINT)");
    // The history lists the newest events first ("order by EVEN_ID desc", often with " first
    // n "): the engine walks this index instead of sorting the whole table.
    add(50, "IX_EVENEMENTS_ID_DESC",
        "CREATE DESCENDING INDEX IX_EVENEMENTS_ID_DESC ON T_EVENEMENTS_EVEN (EVEN_ID)");
    add(51, "GEN_EVENEMENT_ID", "CREATE SEQUENCE GEN_EVENEMENT_ID");
    // As with the identifiers, this belongs to a new database: on a filled history it would make
    // later inserts collide with existing EVEN_ID values.
    add(51, "GEN_EVENEMENT_ID", "ALTER SEQUENCE GEN_EVENEMENT_ID RESTART WITH 0");
    // Shares BEFORE INSERT and position 0 with the trigger of the next step. Their relative order
    // does not matter, because this one touches only EVEN_ID and the other never reads it.
    add(52, "EVENEMENT_BI",
        KeyTrigger("EVENEMENT_BI", "T_EVENEMENTS_EVEN", "EVEN_ID", "GEN_EVENEMENT_ID"));
    // Keeps the supervision rows current as events arrive. For event number 1, action 24 stores
    // the number in EVEN_NUM_AUTRE as the user's zone, action 25 clears the zone, and action 2
    // records the module: action 24 for user 12 with 3 in EVEN_NUM_AUTRE sets APB_ID to 3 on his
    // row. These are updates only, so an event with a null user, or a user without a supervision
    // row, changes nothing and raises no error. Events apply in the order they are inserted,
    // whatever their own timestamps say.
    add(53, "UTILISATEURS_APB_BI",
        "CREATE OR ALTER TRIGGER UTILISATEURS_APB_BI FOR T_EVENEMENTS_EVEN\n"
        "ACTIVE BEFORE INSERT POSITION 0\n"
        "AS\n"
        "BEGIN\n"
        "  if (new.even_numero = 1 and new.even_num_action = 24) then\n"
        "    update t_utilisateurs_sup set apb_id = new.even_num_autre\n"
        "      where uti_id = new.even_num_util;\n"
        "  if (new.even_numero = 1 and new.even_num_action = 25) then\n"
        "    update t_utilisateurs_sup set apb_id = null\n"
        "      where uti_id = new.even_num_util;\n"
        "  if (new.even_numero = 1 and new.even_num_action = 2) then\n"
        "    update t_utilisateurs_sup set mod_id = new.even_num_modul\n"
        "      where uti_id = new.even_num_util;\n"
        "END");

    // Has no key and no required column, so a type and number pair can appear more than once; a
    // reader expecting a single label per pair depends on the writers.
    add(54, "T_LIBELLE_LIB",
        "CREATE TABLE T_LIBELLE_LIB (\n"
        "  LIB_TYPE VARCHAR(8) CHARACTER SET ASCII,\n"
        "  LIB_NUM INTEGER,\n"
        "  LIB_LIBELLE VARCHAR(32))");
    // LECTEURS_BI adds one row per reader with only its number; a null in the other columns
    // therefore means that nothing has been recorded yet.
    add(55, "T_LECTEURS_SUP",
        "CREATE TABLE T_LECTEURS_SUP (\n"
        "  NUM_LECT INTEGER NOT NULL PRIMARY KEY,\n"
        "  CT_PORTE SMALLINT,\n"
        "  EVACUATION SMALLINT,\n"
        "  FONCT SMALLINT,\n"
        "  P_SORTIE SMALLINT,\n"
        "  P_ENTREE SMALLINT,\n"
        "  UTI_ID INTEGER,\n"
        "  UTI_ACCES SMALLINT,\n"
        "  UTI_DETAIL SMALLINT)");
    // Shared by several kinds of module, so a row is identified by TYPE_MOD and MOD_ID together.
    // The triggers below use type 3 for rows of LECTEURS and type 0 for rows of CENTRALES: reader
    // 1 and controller 1 both have MOD_ID 1.
    add(56, "T_MODULES_SUP",
        "CREATE TABLE T_MODULES_SUP (\n"
        "  TYPE_MOD SMALLINT,\n"
        "  MOD_ID INTEGER,\n"
        "  COM SMALLINT,\n"
        "  TAMPER SMALLINT,\n"
        "  T_BASSE SMALLINT,\n"
        "  D_SECTEUR SMALLINT,\n"
        "  ALIM_SUP SMALLINT)");
    // Created after both supervision tables because its body names them. Inserting reader 7 adds a
    // row for 7 to each, the second with type 3, and deleting it removes both. The type in the
    // last delete is essential: without it, the row of a controller with the same number would go
    // too.
    add(57, "LECTEURS_BI",
        "CREATE OR ALTER TRIGGER LECTEURS_BI FOR LECTEURS\n"
        "ACTIVE BEFORE INSERT OR DELETE POSITION 0\n"
        "AS\n"
        "BEGIN\n"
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
        "END");
    // The counterpart for controllers, which have a row in the module table only. Type 0 keeps its
    // delete away from the readers' rows.
    add(58, "CENTRALES_BI",
        "CREATE OR ALTER TRIGGER CENTRALES_BI FOR CENTRALES\n"
        "ACTIVE BEFORE INSERT OR DELETE POSITION 0\n"
        "AS\n"
        "BEGIN\n"
        "  if (inserting) then\n"
        "    insert into t_modules_sup (type_mod, mod_id) values (0, new.config_num);\n"
        "  if (deleting) then\n"
        "    delete from t_modules_sup where type_mod = 0 and mod_id = old.config_num;\n"
        "END");

    add(59, "GEN_FILTRES_ID", "CREATE SEQUENCE GEN_FILTRES_ID");
    // FIL_ID has no key constraint, so its numbering rests on the trigger of step 60 and on
    // inserts that leave the column empty.
    add(59, "T_HISTORIQUE_FIL",
        "CREATE TABLE T_HISTORIQUE_FIL (\n"
        "  FIL_ID INTEGER,\n"
        "  FIL_NOM VARCHAR(40),\n"
        "  FIL_DATE_CREATION TIMESTAMP,\n"
        "  FIL_CAT_VALID SMALLINT,\n"
        "  FIL_CAT_SELECT SMALLINT,\n"
        "  FIL_CAT_FILTRE SMALLINT,\n"
        "  FIL_CAT_FILTRE_NUM INTEGER,\n"
        "  FIL_CAT_FILTRE_NOM VARCHAR(64),\n"
        "  FIL_COND_VALID SMALLINT,\n"
        "  FIL_COND_SELECT SMALLINT,\n"
        "  FIL_COND_FILTRE SMALLINT,\n"
        "  FIL_COND_FILTRE_NUM INTEGER,\n"
        "  FIL_COND_FILTRE_NOM VARCHAR(64),\n"
        "  FIL_EVT_VALID SMALLINT,\n"
        "  FIL_EVT_NUM INTEGER,\n"
        "  FIL_EVT_AUT_VALID SMALLINT,\n"
        "  FIL_EVT_AUTRE INTEGER)");
    add(60, "GEN_FILTRES_ID", "ALTER SEQUENCE GEN_FILTRES_ID RESTART WITH 0");
    // Comes last because it needs the table and the sequence of step 59.
    add(60, "FILTRES_BI", KeyTrigger("FILTRES_BI", "T_HISTORIQUE_FIL", "FIL_ID", "GEN_FILTRES_ID"));

    return s;
}

// Compares the whole object name, ignoring case, and keeps the order of the full list. An index or
// trigger filed under its own name is not included: "T_UTILISATEURS_UTI" gives the CREATE TABLE
// and the insert of user 1, but not the candidate trigger. An unknown name gives an empty list,
// which the executor treats as a success with 0 statements done.
QList<SiteSchemaStatement> SiteSchema::StatementsFor(const QString& object,
                                                     const SiteSchemaSettings& settings) {
    QList<SiteSchemaStatement> result;
    // The whole list is built for each call and then filtered. First rows that match, such as the
    // one of SECTEURS, always carry the French labels, as no language is passed in.
    for (const SiteSchemaStatement& statement : Statements(FrenchOffset, settings))
        if (statement.object.compare(object, Qt::CaseInsensitive) == 0)
            result.append(statement);
    return result;
}

// The result equals the size of the list on full success. On failure it is also the index of the
// statement that failed: 4 means that the first four went through and the fifth did not. `error`
// may be null, and it is written only on failure, so an earlier text in it survives a success.
int SiteSchema::Execute(QSqlDatabase& connection, const QList<SiteSchemaStatement>& statements,
                        QString* error) {
    int done = 0;
    for (const SiteSchemaStatement& statement : statements) {
        // Outside the caller's transaction each statement is committed on its own, its commit
        // checked, so that a later statement sees what an earlier one created and a failure
        // undoes nothing before it; inside it, the statements are the caller's to commit.
        JoiningTransaction unit(connection, nullptr);
        // An empty text stands for success in the tests below; the query and the commit both
        // report through it.
        QString failure;
        {
            // Declared in an inner block so that the query is destroyed before the commit, leaving
            // no open statement of its own on the connection at that moment.
            QSqlQuery query(connection);
            bool ok = false;
            // The direct route is needed for the procedure texts: `prepare` would take names such
            // as :P_ID and :V_ID for placeholders to bind, whereas they are variables of the
            // procedure body.
            if (statement.values.isEmpty()) {
                ok = query.exec(statement.sql);
            } else {
                ok = query.prepare(statement.sql);
                // Values go to the question marks by position. If preparing failed, `exec` is
                // skipped, so the error read below is still the one from `prepare`.
                for (const QVariant& value : statement.values)
                    query.addBindValue(value);
                ok = ok && query.exec();
            }
            // Copied out here because the query, and its error with it, is gone after this block.
            if (!ok)
                failure = query.lastError().text();
        }
        // The commit is attempted only when the statement itself succeeded, so a commit error
        // never replaces the statement's own message.
        if (failure.isEmpty() && !unit.Commit())
            failure = unit.ErrorText();
        if (!failure.isEmpty()) {
            if (error)
                *error = failure;
            // The failed statement is not counted and the rest of the list is not tried, since
            // later statements may depend on it.
            return done;
        }
        // Reached only after the commit has succeeded, so a statement that ran but could not be
        // committed does not count as done.
        ++done;
    }
    return done;
}

} // namespace tess
