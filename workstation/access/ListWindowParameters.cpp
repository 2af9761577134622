#include "workstation/access/ListWindowParameters.h"

#include "common/records/TFamilyRecord.h"
#include "common/records/TSectorRecord.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

ListWindowParameters ListWindowParameters::Families() {
    ListWindowParameters p;
    p.objectName = QStringLiteral("frmFamilles");
    p.caption = QString::fromUtf8("Paramétrage familles");
    p.helpContext = 7003;
    p.selectClause = QStringLiteral("select FAM_LIBELLE, FAM_ID, FAM_VALIDE from T_FAMILLES_FAM ");
    p.rowMaskExpression = QStringLiteral("FAM_SOCIETE");
    p.orderClause = QStringLiteral(" ORDER BY FAM_LIBELLE ASC");
    p.singularText = 97;
    p.pluralText = 98;
    p.rightsKey = QStringLiteral("settings_families");
    p.addGate = Gate::Hide;
    p.popupGate = Gate::Hide;
    p.protectedId = 0;
    p.newRecordId = -1;
    p.editorClass = QStringLiteral("TfrmFamilleEditionM");
    p.deleteQuestion = 100;
    p.deleteRow = [](TdmSite& site, qint32 id) { return site.DeleteFamily(id); };
    p.recordKind = &TFamilyRecord::FamilyKind();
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
    p.addGate = Gate::Disable;
    p.popupGate = Gate::Disable;
    p.protectedId = 1;
    p.newRecordId = 0;
    p.editorClass = QStringLiteral("TfrmSocieteEdition");
    p.deleteQuestion = 114;
    p.deleteRow = [](TdmSite& site, qint32 id) { return site.DeleteSector(id); };
    p.recordKind = &TSectorRecord::SectorKind();
    return p;
}

} // namespace tess
