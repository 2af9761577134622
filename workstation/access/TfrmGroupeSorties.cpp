#include "workstation/access/TfrmGroupeSorties.h"

#include "workstation/access/TfrmGroupeSortiesEditionM.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

TfrmGroupeSorties::TfrmGroupeSorties(QWidget* owner, Session* session, const AccessContext& context)
    : ListWindowBase(owner, session, context, OutputGroupParameters()) {
    SetTag(1);
}

ListWindowParameters TfrmGroupeSorties::OutputGroupParameters() {
    ListWindowParameters p;
    p.objectName = QStringLiteral("frmGroupeSorties");
    p.caption = QStringLiteral("Groupe de sorties");
    p.helpContext = 9006;
    // One text, order included; no sector clause.
    p.selectClause = QStringLiteral(
        "select GRS_LIBELLE, GRS_ID, GRS_VALIDE from T_GRP_SORTIES_GRS ORDER BY GRS_LIBELLE ASC");
    p.singularText = 163;
    p.pluralText = 164;
    p.excludedText = 16; // "Exclu"
    p.rightsKey = QStringLiteral("settings_outputGroups");
    p.addGate = ListWindowParameters::Gate::Disable;
    p.popupGate = ListWindowParameters::Gate::Disable;
    p.protectedId = -1; // none: group numbers start at 1
    p.newRecordId = 0;
    p.editorClass = QStringLiteral("TfrmGroupeSortiesEditionM");
    p.deleteQuestion = 174;
    p.deleteRow = [](TdmSite& site, qint32 id) { return site.DeleteOutputGroup(id); };
    p.recordKind = nullptr; // no deletion record: the next transfer carries the groups
    // A count that cannot be read offers no Ajouter.
    p.roomForRow = [](TdmSite& site) {
        qint32 count = 0;
        return site.CountOutputGroups(count) && count < OutputGroupCapacity;
    };
    p.readFailureThrows = true;
    return p;
}

QWidget* TfrmGroupeSorties::CreateEditor(qint32 id) {
    return new TfrmGroupeSortiesEditionM(this, OwnerSession(), id, Context());
}

void TfrmGroupeSorties::FormClose(CloseAction& action) {
    // From the start of the close: the home window reads it when the list reports it closed.
    SetTag(0);
    ListWindowBase::FormClose(action);
}

} // namespace tess
