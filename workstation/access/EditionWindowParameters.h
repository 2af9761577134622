#pragma once

#include "workstation/access/SectorChecks.h"

#include <QString>

namespace tess {

// One row of the edition windows' parameter table: what tells one edition window from another
// before its own pages and record.
struct EditionWindowParameters {
    // How Save shows that the operator may not change the row: hidden, the controls staying
    // editable (button-only rights), or disabled with the top panel and the pages (guarded).
    enum class SaveGate { Hide, Disable };

    QString objectName;      // "frmSocieteEdition"
    QString caption;         // "Paramétrage secteur"
    int helpContext = 0;     // 7009
    QString table;           // "SECTEURS"
    QString idColumn;        // "ID"
    QString labelColumn;     // "LIBELLE"
    QString validityColumn;  // "VALIDE"; empty: the row has no validity letter
    QString sectorColumn;    // the row's sector mask; empty: no sector check list
    QString excludedCaption; // "Exclue" / "Exclu"
    qint32 newRecordId = 0;  // -1 for families
    int fullText = 0;        // lstTextes of a full table (113 sectors); 0: closes silently
    QString rightsKey;       // "settings_areas"
    SaveGate saveGate = SaveGate::Disable;
    // The operator's sectors must meet the row's and contain them (not for operator 1).
    bool sectorTest = false;
    LastSectorRule lastSector = LastSectorRule::RefusedUnlessAllSectors;
    // Label errors shown before anything else is checked (windows without pages).
    bool labelErrorsAtOnce = false;
    // A new row dropped at close is still reported to the owner (`WM_RECORD_SAVED`), which
    // reloads: its list shows the rows its members decide.
    bool postWhenNewDropped = false;
    // A refused write shows the database's message under `lstTextes` 5.
    bool writeErrorWithMessage = false;
};

} // namespace tess
