/* Application database Tessaline.fdb: sites, operators, rights, the operators' event
   colours, the event catalogue and the journal of operator actions. No program creates it:
   install-application-database.sh runs this script once, on a database it has just created
   with the default character set UTF8, and the programs only read and write the rows. */

SET SQL DIALECT 3;
SET AUTODDL ON;

/* ---------------------------------------------------------------- sites */

CREATE SEQUENCE GEN_SITES_ID;

CREATE TABLE SITES (
    ID_SITE         INTEGER NOT NULL,
    SITE            VARCHAR(64) NOT NULL,
    BASE            VARCHAR(255) NOT NULL,
    DATE_CREATION   TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
    CONSTRAINT PK_SITES PRIMARY KEY (ID_SITE)
);

SET TERM ^ ;
/* A row appended with only its name and file gets its key and its creation time here, and
   the caller reads the stored time back. */
CREATE TRIGGER SITES_BI FOR SITES ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.ID_SITE IS NULL) THEN
        NEW.ID_SITE = NEXT VALUE FOR GEN_SITES_ID;
    IF (NEW.DATE_CREATION IS NULL) THEN
        NEW.DATE_CREATION = CURRENT_TIMESTAMP;
END^
SET TERM ; ^

/* ---------------------------------------------------------------- operators */

CREATE TABLE T_OPERATEURS_OPR (
    OPR_ID          INTEGER NOT NULL,
    OPR_NOM         VARCHAR(40) NOT NULL,
    OPR_MDP         VARCHAR(200),
    OPR_LIBELLE     VARCHAR(16),
    OPR_CODE        VARCHAR(6),
    OPR_GROUPE      INTEGER DEFAULT 3 NOT NULL,
    OPR_DROITS      VARCHAR(1),
    SECTEURS        INTEGER DEFAULT -1 NOT NULL,
    OPR_SITE        INTEGER,
    OPR_EVENTS      BLOB SUB_TYPE TEXT,
    CONSTRAINT PK_T_OPERATEURS_OPR PRIMARY KEY (OPR_ID)
);

CREATE TABLE RIGHTS (
    OPERATOR_ID     INTEGER NOT NULL,
    RIGHT_NAME      VARCHAR(64) NOT NULL,
    RIGHT_VALUE     INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT PK_RIGHTS PRIMARY KEY (OPERATOR_ID, RIGHT_NAME)
);

CREATE TABLE GROUP_RIGHTS (
    GROUP_ID        INTEGER NOT NULL,
    RIGHT_NAME      VARCHAR(64) NOT NULL,
    RIGHT_VALUE     INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT PK_GROUP_RIGHTS PRIMARY KEY (GROUP_ID, RIGHT_NAME)
);

/* One operator's colour and sound per event kind; the rows of operator 0 are the sound
   presets of the operator editor. */
CREATE TABLE TJ_OPR_LIB (
    OPR_ID          INTEGER NOT NULL,
    LIB_EV_ID       INTEGER NOT NULL,
    OPR_LIB_COULEUR INTEGER,
    OPR_LIB_SON     VARCHAR(255),
    CONSTRAINT PK_TJ_OPR_LIB PRIMARY KEY (OPR_ID, LIB_EV_ID)
);

/* ---------------------------------------------------------------- event catalogue */

/* LIB_EV_ID: event class x 100 + action. Rows 1 to 33 name the refusal details and rows 96
   to 99 the identifier types (96 + type); their names go into 16-character ASCII columns of
   the site's event table, so they are short and plain. LIB_INDICE_1 to 3: the object kind
   at the three object positions of the controller's frame. LIB_COULEUR: 0x00BBGGRR, NULL for
   the window-text colour. LIB_AFFICHE: bit 0 "Administrateur" filter model, bit 1
   "Exploitant". */
CREATE TABLE T_EVENEMENTS_LIB (
    LIB_EV_ID       INTEGER NOT NULL,
    LIB_NUM_EV      INTEGER DEFAULT 0 NOT NULL,
    LIB_NOM_EV      VARCHAR(32) DEFAULT '' NOT NULL,
    LIB_NOM_ACT     VARCHAR(32) DEFAULT '' NOT NULL,
    LIB_NOM_EV_ESP  VARCHAR(32) DEFAULT '' NOT NULL,
    LIB_NOM_ACT_ESP VARCHAR(32) DEFAULT '' NOT NULL,
    LIB_COULEUR     INTEGER,
    LIB_AFFICHE     INTEGER DEFAULT 0 NOT NULL,
    LIB_INDICE_1    VARCHAR(16) DEFAULT '' NOT NULL,
    LIB_INDICE_2    VARCHAR(16) DEFAULT '' NOT NULL,
    LIB_INDICE_3    VARCHAR(16) DEFAULT '' NOT NULL,
    CONSTRAINT PK_T_EVENEMENTS_LIB PRIMARY KEY (LIB_EV_ID)
);

/* ---------------------------------------------------------------- journal */

CREATE TABLE JOURNAL (
    ACTION_ID         INTEGER NOT NULL,
    SITE              VARCHAR(64),
    DATETIME          TIMESTAMP NOT NULL,
    OPR_NAME          VARCHAR(40),
    ACTION_PARAMETERS VARCHAR(1024)
);

/* The journal is read newest first. */
CREATE DESCENDING INDEX IDX_JOURNAL_DATETIME ON JOURNAL (DATETIME);

/* ---------------------------------------------------------------- access */

/* Every program connects with the database user of the machine settings; in embedded mode
   that may be the account running the program, so the tables are open to every user of the
   database and the file's own permissions guard it. */
GRANT ALL ON SITES TO PUBLIC;
GRANT ALL ON T_OPERATEURS_OPR TO PUBLIC;
GRANT ALL ON RIGHTS TO PUBLIC;
GRANT ALL ON GROUP_RIGHTS TO PUBLIC;
GRANT ALL ON TJ_OPR_LIB TO PUBLIC;
GRANT ALL ON T_EVENEMENTS_LIB TO PUBLIC;
GRANT ALL ON JOURNAL TO PUBLIC;
GRANT USAGE ON SEQUENCE GEN_SITES_ID TO PUBLIC;
GRANT USAGE ON SEQUENCE GEN_SITES_ID TO TRIGGER SITES_BI;

COMMIT;

/* ---------------------------------------------------------------- default rows */

/* Operator 1, the built-in administrator: no password (the workstation then opens its
   session without a login), rights type 1 with the "Administrateur" rights and filter
   models (1 * 256 + 1 * 16 + 1), every sector, no linked site. */
INSERT INTO T_OPERATEURS_OPR (OPR_ID, OPR_NOM, OPR_MDP, OPR_LIBELLE, OPR_CODE, OPR_GROUPE,
                              OPR_DROITS, SECTEURS, OPR_SITE)
VALUES (1, 'Administrateur', NULL, 'Administrateur', '', 273, 'A', -1, NULL);

/* The built-in rights of the operator types 1 "Administrateur", 2 "Maintenance" and
   3 "Standard"; the workstation rewrites them from its own table whenever they differ. */
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'home_sites', 1);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'command_readerGroups', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'command_families', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'command_userSchedule', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'command_areas', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'command_APBAreas', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'command_automationScheduler', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'command_users', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'command_elevatorGroups', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'command_closedDays', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'command_accessPoint', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'command_log', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'command_crysisManagement', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'events_show', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'events_connection', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'settings_linkBadgeToUser', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'settings_families', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'settings_readerGroups', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'settings_automationSchedules', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'settings_usersSchedules', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'settings_IDs', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'settings_closedDays', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'settings_areas', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'settings_users', 31);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'settings_APBAreas', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'connection_time', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (1, 'connection_diagnostic', 3);

INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (2, 'home_sites', 1);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (2, 'command_readerGroups', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (2, 'command_families', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (2, 'command_userSchedule', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (2, 'command_areas', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (2, 'command_automationScheduler', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (2, 'command_users', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (2, 'command_elevatorGroups', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (2, 'command_closedDays', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (2, 'command_accessPoint', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (2, 'command_log', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (2, 'events_show', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (2, 'events_connection', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (2, 'connection_settings', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (2, 'connection_time', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (2, 'connection_diagnostic', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (2, 'connection_search', 3);

INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'home_sites', 1);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'command_readerGroups', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'command_outputGroups', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'command_families', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'command_userSchedule', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'command_areas', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'command_APBAreas', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'command_automationScheduler', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'command_users', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'command_elevatorGroups', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'command_closedDays', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'command_accessPoint', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'command_log', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'command_crysisManagement', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'events_show', 1);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'settings_families', 15);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'settings_automationSchedules', 15);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'settings_usersSchedules', 15);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'settings_closedDays', 15);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'settings_users', 15);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'connection_time', 3);
INSERT INTO GROUP_RIGHTS (GROUP_ID, RIGHT_NAME, RIGHT_VALUE) VALUES (3, 'connection_diagnostic', 3);

/* Event catalogue. Columns in table order: LIB_EV_ID, LIB_NUM_EV, LIB_NOM_EV, LIB_NOM_ACT,
   LIB_NOM_EV_ESP, LIB_NOM_ACT_ESP, LIB_COULEUR, LIB_AFFICHE, LIB_INDICE_1, LIB_INDICE_2,
   LIB_INDICE_3. */

/* Refusal details, named by the "LIST" object of a refused access (frame byte 19). */
INSERT INTO T_EVENEMENTS_LIB VALUES (1, 0, 'Inconnu', '', 'Desconocido', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (2, 0, 'Hors horaire', '', 'Fuera de horario', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (3, 0, 'Lecteur interdit', '', 'Lector prohibido', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (4, 0, 'Statut bloque', '', 'Estado bloqueado', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (5, 0, 'Statut perdu', '', 'Estado perdido', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (6, 0, 'Statut vole', '', 'Estado robado', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (7, 0, 'Hors d''usage', '', 'Fuera de uso', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (8, 0, 'Anti-passback', '', 'Anti-passback', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (9, 0, 'Zone APB pleine', '', 'Zona APB llena', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (10, 0, 'Jour ferie', '', 'Dia festivo', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (11, 0, 'Date depassee', '', 'Fecha vencida', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (12, 0, 'Date non valide', '', 'Fecha no valida', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (13, 0, 'Famille exclue', '', 'Familia excluida', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (14, 0, 'Lecteur exclu', '', 'Lector excluido', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (15, 0, 'Util. exclu', '', 'Usuario excluido', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (16, 0, 'Code PIN errone', '', 'PIN erroneo', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (17, 0, 'Delai PIN', '', 'Plazo PIN', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (18, 0, 'Secteur interdit', '', 'Sector prohibido', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (19, 0, 'Mode crise', '', 'Modo crisis', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (20, 0, 'Lecteur bloque', '', 'Lector bloqueado', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (21, 0, 'Tracking', '', 'Seguimiento', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (22, 0, 'Interdit', '', 'Prohibido', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (23, 0, 'Horaire exclu', '', 'Horario excluido', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (24, 0, 'Groupe exclu', '', 'Grupo excluido', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (25, 0, 'Double badge', '', 'Doble tarjeta', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (26, 0, 'Code requis', '', 'Codigo requerido', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (27, 0, 'Badge requis', '', 'Tarjeta exigida', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (28, 0, 'Sas occupe', '', 'Esclusa ocupada', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (29, 0, 'Porte ouverte', '', 'Puerta abierta', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (30, 0, 'Site non valide', '', 'Sitio no valido', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (31, 0, 'Controle visuel', '', 'Control visual', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (32, 0, 'Refus operateur', '', 'Rechazo operador', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (33, 0, 'Autre motif', '', 'Otro motivo', '', NULL, 0, '', '', '');

/* Identifier types, named in place of the number by a short frame ("IDENTIF", 96 + type). */
INSERT INTO T_EVENEMENTS_LIB VALUES (96, 0, 'Badge', '', 'Tarjeta', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (97, 0, 'Code PIN', '', 'Codigo PIN', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (98, 0, 'Autre', '', 'Otro', '', NULL, 0, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (99, 0, 'Code personnel', '', 'Codigo personal', '', NULL, 0, '', '', '');

/* 1: access-control readers. 101 and 107 concern a reader alone; 102 to 106 and 108 a user
   at a reader (105 carries the refusal detail); 109 to 123 the state of a reader's door and
   operation; 124 and 125 a user entering or leaving an anti-passback zone. */
INSERT INTO T_EVENEMENTS_LIB VALUES (101, 1, 'Identifiant inconnu', 'Lecture refusée', 'Identificador desconocido', 'Lectura rechazada', 33023, 3, '', 'LECT', 'SENS');
INSERT INTO T_EVENEMENTS_LIB VALUES (102, 1, 'Accès autorisé', 'Passage', 'Acceso autorizado', 'Paso', 32768, 3, 'UTIL', 'LECT', 'SENS');
INSERT INTO T_EVENEMENTS_LIB VALUES (103, 1, 'Accès autorisé', 'Sans passage', 'Acceso autorizado', 'Sin paso', 8421376, 3, 'UTIL', 'LECT', 'SENS');
INSERT INTO T_EVENEMENTS_LIB VALUES (104, 1, 'Accès refusé', 'Identifiant non valide', 'Acceso rechazado', 'Identificador no válido', 255, 3, 'UTIL', 'LECT', 'IDENTIF');
INSERT INTO T_EVENEMENTS_LIB VALUES (105, 1, 'Accès refusé', 'Motif du refus', 'Acceso rechazado', 'Motivo del rechazo', 255, 3, 'UTIL', 'LECT', 'LIST');
INSERT INTO T_EVENEMENTS_LIB VALUES (106, 1, 'Accès refusé', 'Anti-passback', 'Acceso rechazado', 'Anti-passback', 128, 3, 'UTIL', 'LECT', 'SENS');
INSERT INTO T_EVENEMENTS_LIB VALUES (107, 1, 'Ouverture commandée', 'Sans identifiant', 'Apertura ordenada', 'Sin identificador', 16711680, 1, '', 'LECT', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (108, 1, 'Accès sous contrainte', 'Code contrainte', 'Acceso bajo coacción', 'Código de coacción', 16711935, 3, 'UTIL', 'LECT', 'SENS');
INSERT INTO T_EVENEMENTS_LIB VALUES (109, 1, 'Contact de porte', 'Porte fermée', 'Contacto de puerta', 'Puerta cerrada', NULL, 1, '', 'LECT', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (110, 1, 'Contact de porte', 'Porte ouverte', 'Contacto de puerta', 'Puerta abierta', NULL, 1, '', 'LECT', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (111, 1, 'Contact de porte', 'Porte forcée', 'Contacto de puerta', 'Puerta forzada', 255, 3, '', 'LECT', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (112, 1, 'Contact de porte', 'Porte restée ouverte', 'Contacto de puerta', 'Puerta abierta demasiado', 33023, 3, '', 'LECT', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (113, 1, 'Contact de porte', 'Contact en défaut', 'Contacto de puerta', 'Contacto en fallo', 128, 3, '', 'LECT', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (114, 1, 'Bouton entrée', 'Actionné', 'Pulsador entrada', 'Accionado', NULL, 1, '', 'LECT', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (115, 1, 'Bouton entrée', 'Relâché', 'Pulsador entrada', 'Soltado', NULL, 1, '', 'LECT', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (116, 1, 'Bouton sortie', 'Actionné', 'Pulsador salida', 'Accionado', NULL, 1, '', 'LECT', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (117, 1, 'Bouton sortie', 'Relâché', 'Pulsador salida', 'Soltado', NULL, 1, '', 'LECT', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (118, 1, 'Evacuation', 'Début', 'Evacuación', 'Inicio', 255, 3, '', 'LECT', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (119, 1, 'Evacuation', 'Fin', 'Evacuación', 'Fin', 32768, 3, '', 'LECT', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (120, 1, 'Fonctionnement lecteur', 'Accès contrôlé', 'Funcionamiento lector', 'Acceso controlado', 8388608, 1, '', 'LECT', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (121, 1, 'Fonctionnement lecteur', 'Accès libre', 'Funcionamiento lector', 'Acceso libre', 8388608, 1, '', 'LECT', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (122, 1, 'Fonctionnement lecteur', 'Accès bloqué', 'Funcionamiento lector', 'Acceso bloqueado', 8388608, 1, '', 'LECT', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (123, 1, 'Fonctionnement lecteur', 'Lecteur exclu', 'Funcionamiento lector', 'Lector excluido', 8388608, 1, '', 'LECT', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (124, 1, 'Zone anti-passback', 'Entrée dans la zone', 'Zona anti-passback', 'Entrada en la zona', 8421376, 1, 'UTIL', 'ZONE', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (125, 1, 'Zone anti-passback', 'Sortie de la zone', 'Zona anti-passback', 'Salida de la zona', 8421376, 1, 'UTIL', 'ZONE', '');

/* 2: keypads. */
INSERT INTO T_EVENEMENTS_LIB VALUES (201, 2, 'Code clavier', 'Code accepté', 'Código teclado', 'Código aceptado', 32768, 3, 'UTIL', 'CLAV', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (202, 2, 'Code clavier', 'Code inconnu', 'Código teclado', 'Código desconocido', 33023, 3, '', 'CLAV', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (203, 2, 'Clavier', 'Saisies erronées', 'Teclado', 'Entradas erróneas', 255, 3, '', 'CLAV', '');

/* 3: hardware. Odd codes report a fault, even codes its end; 305, 306 and 317 to 328 without
   a module concern the controller itself (frame byte 18), the others a bus module (type and
   index in bytes 16 and 17, controller in byte 18). 317 and 318 are the connection events
   the centralisation service raises itself. */
INSERT INTO T_EVENEMENTS_LIB VALUES (305, 3, 'Autoprotection centrale', 'Ouverture', 'Autoprotección central', 'Apertura', 255, 3, '', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (306, 3, 'Autoprotection centrale', 'Fermeture', 'Autoprotección central', 'Cierre', 32768, 1, '', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (307, 3, 'Autoprotection module', 'Ouverture', 'Autoprotección módulo', 'Apertura', 255, 3, 'MOD', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (308, 3, 'Autoprotection module', 'Fermeture', 'Autoprotección módulo', 'Cierre', 32768, 1, 'MOD', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (309, 3, 'Tension module', 'Tension basse', 'Tensión módulo', 'Tensión baja', 33023, 3, 'MOD', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (310, 3, 'Tension module', 'Tension rétablie', 'Tensión módulo', 'Tensión restablecida', 32768, 1, 'MOD', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (311, 3, 'Secteur module', 'Coupure secteur', 'Red eléctrica módulo', 'Corte de red', 33023, 3, 'MOD', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (312, 3, 'Secteur module', 'Secteur rétabli', 'Red eléctrica módulo', 'Red restablecida', 32768, 1, 'MOD', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (313, 3, 'Communication module', 'Perte de dialogue', 'Comunicación módulo', 'Pérdida de diálogo', 255, 3, 'MOD', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (314, 3, 'Communication module', 'Dialogue rétabli', 'Comunicación módulo', 'Diálogo restablecido', 32768, 1, 'MOD', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (315, 3, 'Alimentation secours', 'Défaut', 'Alimentación de socorro', 'Fallo', 33023, 3, 'MOD', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (316, 3, 'Alimentation secours', 'Rétablie', 'Alimentación de socorro', 'Restablecida', 32768, 1, 'MOD', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (317, 3, 'Communication centrale', 'Perte de connexion', 'Comunicación central', 'Pérdida de conexión', 255, 3, '', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (318, 3, 'Communication centrale', 'Connexion établie', 'Comunicación central', 'Conexión establecida', 32768, 3, '', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (319, 3, 'Sortie relais', 'Activée', 'Salida relé', 'Activada', NULL, 1, 'MOD', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (320, 3, 'Sortie relais', 'Désactivée', 'Salida relé', 'Desactivada', NULL, 1, 'MOD', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (321, 3, 'Entrée module', 'En alarme', 'Entrada módulo', 'En alarma', 33023, 1, 'MOD', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (322, 3, 'Entrée module', 'Au repos', 'Entrada módulo', 'En reposo', NULL, 1, 'MOD', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (323, 3, 'Batterie centrale', 'Défaut', 'Batería central', 'Fallo', 33023, 1, '', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (324, 3, 'Batterie centrale', 'Rétablie', 'Batería central', 'Restablecida', 32768, 1, '', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (325, 3, 'Tension centrale', 'Tension basse', 'Tensión central', 'Tensión baja', 33023, 3, '', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (326, 3, 'Tension centrale', 'Tension rétablie', 'Tensión central', 'Tensión restablecida', 32768, 1, '', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (327, 3, 'Secteur centrale', 'Coupure secteur', 'Red eléctrica central', 'Corte de red', 33023, 3, '', 'JXR', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (328, 3, 'Secteur centrale', 'Secteur rétabli', 'Red eléctrica central', 'Red restablecida', 32768, 1, '', 'JXR', '');

/* 4: system: controller start, operators at the controller, crisis mode, clock, and the
   validation or exclusion of the access rules, each naming its object at position 1. */
INSERT INTO T_EVENEMENTS_LIB VALUES (401, 4, 'Démarrage centrale', 'Version', 'Arranque central', 'Versión', 8388736, 1, 'VERSION', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (402, 4, 'Démarrage centrale', 'Modules déclarés', 'Arranque central', 'Módulos declarados', 8388736, 1, 'NB_MOD', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (403, 4, 'Opérateur', 'Connexion', 'Operador', 'Conexión', NULL, 1, 'OPERAT', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (404, 4, 'Opérateur', 'Déconnexion', 'Operador', 'Desconexión', NULL, 1, 'OPERAT', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (405, 4, 'Gestion de crise', 'Activée', 'Gestión de crisis', 'Activada', 255, 3, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (406, 4, 'Gestion de crise', 'Désactivée', 'Gestión de crisis', 'Desactivada', 32768, 3, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (407, 4, 'Horloge', 'Mise à l''heure', 'Reloj', 'Puesta en hora', NULL, 1, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (408, 4, 'Paramètres', 'Mise à jour', 'Parámetros', 'Actualización', NULL, 1, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (410, 4, 'Zone anti-passback', 'Validée', 'Zona anti-passback', 'Validada', NULL, 1, 'ZONE', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (411, 4, 'Zone anti-passback', 'Exclue', 'Zona anti-passback', 'Excluida', NULL, 1, 'ZONE', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (412, 4, 'Zone anti-passback', 'Remise à zéro', 'Zona anti-passback', 'Puesta a cero', NULL, 1, 'ZONE', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (413, 4, 'Comptage zone', 'Nombre de présents', 'Recuento zona', 'Número de presentes', 33023, 3, 'CPT', '', 'SEUIL');
INSERT INTO T_EVENEMENTS_LIB VALUES (414, 4, 'Horaire utilisateur', 'Validé', 'Horario usuario', 'Validado', NULL, 1, 'HORL_U', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (415, 4, 'Horaire utilisateur', 'Exclu', 'Horario usuario', 'Excluido', NULL, 1, 'HORL_U', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (416, 4, 'Famille', 'Validée', 'Familia', 'Validada', NULL, 1, 'FAM', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (417, 4, 'Famille', 'Exclue', 'Familia', 'Excluida', NULL, 1, 'FAM', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (418, 4, 'Groupe de jours fériés', 'Validé', 'Grupo de días festivos', 'Validado', NULL, 1, 'FERIE', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (419, 4, 'Groupe de jours fériés', 'Exclu', 'Grupo de días festivos', 'Excluido', NULL, 1, 'FERIE', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (420, 4, 'Groupe de lecteurs', 'Validé', 'Grupo de lectores', 'Validado', NULL, 1, 'GRP_LECT', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (421, 4, 'Groupe de lecteurs', 'Exclu', 'Grupo de lectores', 'Excluido', NULL, 1, 'GRP_LECT', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (422, 4, 'Secteur', 'Validé', 'Sector', 'Validado', NULL, 1, 'SOC', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (423, 4, 'Secteur', 'Exclu', 'Sector', 'Excluido', NULL, 1, 'SOC', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (424, 4, 'Groupe de sorties', 'Validé', 'Grupo de salidas', 'Validado', NULL, 1, 'GRP_SORT', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (425, 4, 'Groupe de sorties', 'Exclu', 'Grupo de salidas', 'Excluido', NULL, 1, 'GRP_SORT', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (426, 4, 'Groupe ascenseurs', 'Validé', 'Grupo de ascensores', 'Validado', NULL, 1, 'GRP_ASC', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (427, 4, 'Groupe ascenseurs', 'Exclu', 'Grupo de ascensores', 'Excluido', NULL, 1, 'GRP_ASC', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (428, 4, 'Utilisateur', 'Statut modifié', 'Usuario', 'Estado modificado', NULL, 1, 'UTIL', '', '');

/* 5: Ethernet network, 6: USB-HID link, 7: automation schedules. */
INSERT INTO T_EVENEMENTS_LIB VALUES (501, 5, 'Réseau ethernet', 'Liaison établie', 'Red ethernet', 'Enlace establecido', 32768, 1, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (502, 5, 'Réseau ethernet', 'Liaison perdue', 'Red ethernet', 'Enlace perdido', 255, 1, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (601, 6, 'Liaison USB-HID', 'Connectée', 'Enlace USB-HID', 'Conectado', 32768, 1, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (602, 6, 'Liaison USB-HID', 'Déconnectée', 'Enlace USB-HID', 'Desconectado', 33023, 1, '', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (701, 7, 'Horaire automatisme', 'Début de plage', 'Horario automatismo', 'Inicio de franja', 8421504, 1, 'HORL_A', '', '');
INSERT INTO T_EVENEMENTS_LIB VALUES (702, 7, 'Horaire automatisme', 'Fin de plage', 'Horario automatismo', 'Fin de franja', 8421504, 1, 'HORL_A', '', '');

/* Sound presets of the operator editor (operator 0): the alarms. */
INSERT INTO TJ_OPR_LIB (OPR_ID, LIB_EV_ID, OPR_LIB_COULEUR, OPR_LIB_SON)
    SELECT 0, LIB_EV_ID, COALESCE(LIB_COULEUR, -16777208), 'O' FROM T_EVENEMENTS_LIB
    WHERE LIB_EV_ID IN (101, 104, 105, 106, 108, 111, 112, 113, 118, 305, 307, 313, 317, 405);

/* Operator 1 sees every event kind in its catalogue colour (the window-text colour,
   0xFF000008, where the catalogue has none), with the presets' sounds. */
INSERT INTO TJ_OPR_LIB (OPR_ID, LIB_EV_ID, OPR_LIB_COULEUR, OPR_LIB_SON)
    SELECT 1, E.LIB_EV_ID, COALESCE(E.LIB_COULEUR, -16777208),
           CASE WHEN EXISTS (SELECT 1 FROM TJ_OPR_LIB P
                             WHERE P.OPR_ID = 0 AND P.LIB_EV_ID = E.LIB_EV_ID
                               AND P.OPR_LIB_SON = 'O') THEN 'O' ELSE 'N' END
    FROM T_EVENEMENTS_LIB E WHERE E.LIB_EV_ID > 100;

COMMIT;
