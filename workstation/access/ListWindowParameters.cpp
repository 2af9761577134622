/*
 * Describes four lists as data: families, sectors, reader groups and anti-passback zones. Each
 * function fills one parameter object and returns it by value, and the list window copies it and
 * reads from it what to select, which rights to ask and how to delete. The delete functions work
 * in two stages: `deleteRow` removes the row from the site, then `deleteRecord` builds what is
 * sent to the controllers.
 */
#include "workstation/access/ListWindowParameters.h"

#include "common/records/TApbZoneRecord.h"
#include "common/records/TDeleteRecord.h"
#include "common/records/TFamilyRecord.h"
#include "common/records/TReaderGroupRecord.h"
#include "common/records/TSectorRecord.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

ListWindowParameters ListWindowParameters::Families() {
    ListWindowParameters p;
    p.objectName = QStringLiteral("frmFamilles");
    p.caption = QString::fromUtf8("Paramétrage familles");
    p.helpContext = 7003;
    // The blank at the end, like the one that opens the order clause, keeps the words apart when
    // the parts are joined into one statement.
    p.selectClause = QStringLiteral("select FAM_LIBELLE, FAM_ID, FAM_VALIDE from T_FAMILLES_FAM ");
    p.rowMaskExpression = QStringLiteral("FAM_SOCIETE");
    p.orderClause = QStringLiteral(" ORDER BY FAM_LIBELLE ASC");
    p.singularText = 97;
    p.pluralText = 98;
    p.rightsKey = QStringLiteral("settings_families");
    p.addGate = Gate::Hide;
    p.popupGate = Gate::Hide;
    p.protectedId = 0;
    // Id 0 is the protected family here, so a new one is marked by -1, where the other three lists
    // use 0.
    p.newRecordId = -1;
    p.editorClass = QStringLiteral("TfrmFamilleEditionM");
    p.deleteQuestion = 100;
    // A false result makes the window report a failed deletion and send nothing.
    p.deleteRow = [](TdmSite& site, qint32 id) { return site.DeleteFamily(id); };
    // Called after the row has been deleted, so the record is built from the id alone.
    p.deleteRecord = [](qint32 id) {
        return TDeleteRecord::ForNumber(TFamilyRecord::FamilyKind(), id);
    };
    return p;
}

ListWindowParameters ListWindowParameters::Sectors() {
    ListWindowParameters p;
    p.objectName = QStringLiteral("frmSocietes");
    p.caption = QString::fromUtf8("Paramétrage secteurs");
    p.helpContext = 7009;
    p.selectClause = QStringLiteral("select LIBELLE, ID, VALIDE from SECTEURS ");
    // A sector has no mask of its own: sector n is bit n - 1. POWER gives a double.
    p.rowMaskExpression = QStringLiteral("CAST(POWER(2,SECTEURS.ID-1) AS BIGINT)");
    p.orderClause = QStringLiteral("  ORDER BY ID ASC ");
    p.singularText = 111;
    p.pluralText = 112;
    p.rightsKey = QStringLiteral("settings_areas");
    // Disable keeps an action visible but greyed when it is not allowed, where the families list
    // hides it.
    p.addGate = Gate::Disable;
    p.popupGate = Gate::Disable;
    p.protectedId = 1;
    p.newRecordId = 0;
    p.editorClass = QStringLiteral("TfrmSocieteEdition");
    p.deleteQuestion = 114;
    p.deleteRow = [](TdmSite& site, qint32 id) { return site.DeleteSector(id); };
    p.deleteRecord = [](qint32 id) {
        return TDeleteRecord::ForNumber(TSectorRecord::SectorKind(), id);
    };
    return p;
}

ListWindowParameters ListWindowParameters::ReaderGroups() {
    ListWindowParameters p;
    p.objectName = QStringLiteral("frmGroupeLecteurs");
    p.caption = QString::fromUtf8("Paramétrage groupes de lecteurs");
    p.helpContext = 7007;
    // The rows come from a statement that TdmSite supplies, so no select clause is set here.
    p.rowsStatement = &TdmSite::ReaderGroupRowsStatement;
    p.orderClause = QStringLiteral(" ORDER BY GRL_LIBELLE ASC");
    // Column positions are given because this statement does not come from a select clause written
    // here, as for families and sectors.
    p.columns = {1, 0, 2};
    p.singularText = 163;
    p.pluralText = 164;
    p.excludedText = 16;
    p.rightsKey = QStringLiteral("settings_readerGroups");
    p.addGate = Gate::Disable;
    p.popupGate = Gate::Disable;
    p.protectedId = -1; // every group may be deleted
    p.newRecordId = 0;
    p.editorClass = QStringLiteral("TfrmGroupeLecteursEditionM");
    p.deleteQuestion = 165;
    p.deleteRow = [](TdmSite& site, qint32 id) { return site.DeleteReaderGroup(id); };
    p.deleteRecord = [](qint32 id) {
        // The frame takes the group's number counted from 0: group 1 is sent as 0 and group 8 as
        // 7. The other lists pass the id unchanged.
        return TDeleteRecord::Frame(TReaderGroupRecord::Description().code, id - 1);
    };
    return p;
}

ListWindowParameters ListWindowParameters::ApbZones() {
    ListWindowParameters p;
    p.objectName = QStringLiteral("frmZonesAPB");
    p.caption = QString::fromUtf8("Paramétrage zones anti-passback");
    p.helpContext = 7008;
    p.rowsStatement = &TdmSite::ApbZoneRowsStatement;
    p.orderClause = QStringLiteral(" ORDER BY APB_LIBELLE ASC");
    p.columns = {1, 0, 2};
    p.singularText = 125;
    p.pluralText = 126;
    p.excludedText = 16;
    p.rightsKey = QStringLiteral("settings_APBAreas");
    p.addGate = Gate::Disable;
    p.popupGate = Gate::Disable;
    // Opening and deleting a zone from the popup (and the Delete key) ask for the right to add.
    p.openRight = RightAdd;
    // The window asks this right both when it prepares the popup and when the Delete key is
    // pressed, so one setting covers both ways.
    p.deleteRight = RightAdd;
    p.protectedId = -1; // every zone may be deleted
    p.newRecordId = 0;
    p.editorClass = QStringLiteral("TfrmZoneAPBEdition");
    p.deleteQuestion = 127;
    p.deleteRow = [](TdmSite& site, qint32 id) { return site.DeleteApbZone(id); };
    // Here the id goes out as it is, without the shift by one used for reader groups.
    p.deleteRecord = [](qint32 id) {
        return TDeleteRecord::ForNumber(TApbZoneRecord::ZoneKind(), id);
    };
    return p;
}

} // namespace tess
