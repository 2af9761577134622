/*
 * Supplies the output group variant of the equipment group list. Nearly everything is data: the
 * parameters carry the query, the texts, the rights key and the calls that count and delete
 * groups, and the base class receives them at construction. The only behaviour added is the
 * creation of the matching editor.
 */
#include "workstation/access/TfrmGroupeSorties.h"

#include "workstation/access/TfrmGroupeSortiesEditionM.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

TfrmGroupeSorties::TfrmGroupeSorties(QWidget* owner, Session* session, const AccessContext& context)
    : EquipmentGroupList(owner, session, context, OutputGroupParameters()) {}

// Static because the constructor calls it while the base class is still to be built. It starts
// from the common group parameters and sets what differs, so values not assigned here keep what
// GroupParameters gave them.
ListWindowParameters TfrmGroupeSorties::OutputGroupParameters() {
    ListWindowParameters p =
        GroupParameters([](TdmSite& site, qint32& count) { return site.CountOutputGroups(count); });
    p.objectName = QStringLiteral("frmGroupeSorties");
    p.caption = QStringLiteral("Groupe de sorties");
    p.helpContext = 9006;
    // One text, order included; no sector clause.
    p.selectClause = QStringLiteral(
        "select GRS_LIBELLE, GRS_ID, GRS_VALIDE from T_GRP_SORTIES_GRS ORDER BY GRS_LIBELLE ASC");
    p.rightsKey = QStringLiteral("settings_outputGroups");
    p.editorClass = QStringLiteral("TfrmGroupeSortiesEditionM");
    p.deleteQuestion = 174;
    p.deleteRow = [](TdmSite& site, qint32 id) { return site.DeleteOutputGroup(id); };
    return p;
}

QWidget* TfrmGroupeSorties::CreateEditor(qint32 id) {
    return new TfrmGroupeSortiesEditionM(this, OwnerSession(), id, Context());
}

} // namespace tess
