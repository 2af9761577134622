#pragma once

#include <QString>

namespace tess {

class TdmApplication;

// What the session tile shows.
struct SessionTileState {
    // False when the application database is not connected: the tile keeps its enabling.
    bool decided = false;
    bool enabled = false;
    QString caption;
};

// The site tiles of the home window: `home_sites` and the seven tiles of its popup.
struct SiteTilesState {
    bool homeSites = false;
    bool nouveau = false;   // tileSiteNouveau
    bool ouvrir = false;    // tileSiteOuvrir
    bool modifier = false;  // tileSiteModifier
    bool fermer = false;    // tileSiteFermer
    bool supprimer = false; // tileSiteSupprimer
    bool importer = false;  // tileSiteImporter
    bool exporter = false;  // tileSiteExporter
};

// The operator tiles: `home_operators` and the three tiles of its popup.
struct OperatorTilesState {
    bool homeOperators = false;
    bool add = false;    // operators_add
    bool modify = false; // operators_modify
    bool remove = false; // operators_delete
};

// The rules of the home window's refresh, apart from the widgets: what the session, site and
// operator tiles show and what the title reads, for the current session of the application
// module. Each key's right value is read once per rule and tested against every mask it needs.
class HomeRefreshRules {
public:
    // Right keys of the two home tiles whose popups depend on the rights.
    static inline const QString SitesKey = QStringLiteral("home_sites");
    static inline const QString OperatorsKey = QStringLiteral("home_operators");

    // Throws on a database failure.
    static SessionTileState SessionTile(TdmApplication& application);
    // Throws the string resource 132 of the module's language with the cause nested.
    static SiteTilesState SiteTiles(TdmApplication& application);
    // Reloads the session operator's record first. Throws the string resource 131 with the
    // cause nested.
    static OperatorTilesState OperatorTiles(TdmApplication& application);
    // `loginText` without a session; else the operator's name as the operator lists show it
    // (OperatorListItems::ShownName; the application title in capitals when it is empty), then
    // " - " and the open site's name.
    static QString Title(const TdmApplication& application, const QString& loginText,
                         const QString& applicationTitle);
};

} // namespace tess
