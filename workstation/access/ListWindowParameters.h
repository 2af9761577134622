#pragma once

#include "workstation/core/Rights.h"
#include "workstation/sitedb/SiteOperator.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>

namespace tess {

class TdmSite;

// One row of the list windows' parameter table: what tells the family list from the sector
// list (and later lists from both). `ListWindowBase` runs the whole pattern from it.
struct ListWindowParameters {
    // How a gated action shows that the operator may not use it.
    enum class Gate { Hide, Disable };

    QString objectName;  // "frmFamilles"
    QString caption;     // "Paramétrage familles"
    int helpContext = 0; // 7003
    // The select list up to the table, with its trailing blank:
    // "select FAM_LIBELLE, FAM_ID, FAM_VALIDE from T_FAMILLES_FAM ". Columns label, id,
    // validity in this order.
    QString selectClause;
    // The row's sector mask, tested against the operator's (not for operator 1).
    QString rowMaskExpression; // "FAM_SOCIETE"
    // A list whose rows are filtered otherwise than by a mask of their own (the reader groups
    // and the zones test the readers' masks): the select with the operator's sector clause, its
    // values appended, without the order. Replaces `selectClause` and `rowMaskExpression`.
    std::function<QString(const SiteOperator&, QVariantList&)> rowsStatement;
    QString orderClause; // " ORDER BY FAM_LIBELLE ASC"
    // Where the statement puts the label, the id and the validity letter.
    struct Columns {
        int label = 0;
        int id = 1;
        int validity = 2;
    } columns;
    int singularText = 0;             // lstTextes 97 "famille"
    int pluralText = 0;               // lstTextes 98 "familles"
    int excludedText = 17;            // lstTextes 17 "Exclue"
    QString rightsKey;                // "settings_families"
    Gate addGate = Gate::Hide;        // Ajouter without RightAdd
    Gate popupGate = Gate::Hide;      // Ouvrir and Supprimer in the popup
    qint32 openRight = RightModify;   // Ouvrir in the popup
    qint32 deleteRight = RightDelete; // Supprimer in the popup and the Delete key
    qint32 protectedId = 0;           // the row never deleted
    qint32 newRecordId = -1;          // the id an edition window gets for a new row
    QString editorClass;              // class name of the MDI edition window of a row
    int deleteQuestion = 0;           // lstTextes 100 "Voulez-vous supprimer cette famille ?"
    std::function<bool(TdmSite&, qint32)> deleteRow; // TdmSite::DeleteFamily
    // The deletion record of row `id` (TDeleteRecord, with the table's index rule); empty:
    // nothing is sent.
    std::function<QByteArray(qint32)> deleteRecord;
    // Whether the list's table goes through the live update at all; false: no record, no busy
    // check, `Label_Maj_Auto` hidden (the next transfer carries the table).
    bool liveUpdate = true;
    // Whether the list reads its rows again after a deletion the database refused.
    bool reloadAfterFailedDeletion = true;
    // Whether the table has room for another row (tables with a capacity); read before the
    // rows, at each show. Empty: always room.
    std::function<bool(TdmSite&)> roomForRow;
    // A failed read of the rows: shown (lstTextes 3) and the list closes, or thrown to the
    // application's error handler with the list left open and empty.
    bool readFailureThrows = false;

    static ListWindowParameters Families();
    static ListWindowParameters Sectors();
    static ListWindowParameters ReaderGroups();
    static ListWindowParameters ApbZones();
};

} // namespace tess
