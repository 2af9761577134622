#include "workstation/access/TfrmGroupeAscenseurs.h"

#include "workstation/access/TfrmGroupeAscenseursEditionM.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

TfrmGroupeAscenseurs::TfrmGroupeAscenseurs(QWidget* owner, Session* session,
                                           const AccessContext& context)
    : ListWindowBase(owner, session, context, LiftGroupParameters()) {
    SetTag(1);
}

ListWindowParameters TfrmGroupeAscenseurs::LiftGroupParameters() {
    ListWindowParameters p;
    p.objectName = QStringLiteral("frmGroupeAscenseurs");
    p.caption = QStringLiteral("Groupe d'ascenseurs");
    p.helpContext = 9007;
    p.selectClause =
        QStringLiteral("select GRA_LIBELLE, GRA_ID, GRA_VALIDE from T_GRP_ASCENSEURS_GRA");
    p.rowMaskExpression = QStringLiteral("GRA_SOCIETE");
    p.orderClause = QStringLiteral(" ORDER BY GRA_LIBELLE ASC");
    p.singularText = 163;
    p.pluralText = 164;
    p.excludedText = 16; // "Exclu"
    p.rightsKey = QStringLiteral("settings_elevatorGroups");
    p.addGate = ListWindowParameters::Gate::Disable;
    p.popupGate = ListWindowParameters::Gate::Disable;
    p.protectedId = -1; // none: group numbers start at 1
    p.newRecordId = 0;
    p.editorClass = QStringLiteral("TfrmGroupeAscenseursEditionM");
    p.deleteQuestion = 167;
    p.deleteRow = [](TdmSite& site, qint32 id) { return site.DeleteLiftGroup(id); };
    p.recordKind = nullptr; // no deletion record: the next transfer carries the groups
    // A count that cannot be read offers no Ajouter.
    p.roomForRow = [](TdmSite& site) {
        qint32 count = 0;
        return site.CountLiftGroups(count) && count < LiftGroupCapacity;
    };
    p.readFailureThrows = true;
    return p;
}

QWidget* TfrmGroupeAscenseurs::CreateEditor(qint32 id) {
    return new TfrmGroupeAscenseursEditionM(this, OwnerSession(), id, Context());
}

void TfrmGroupeAscenseurs::FormClose(CloseAction& action) {
    // From the start of the close: the home window reads it when the list reports it closed.
    SetTag(0);
    ListWindowBase::FormClose(action);
}

} // namespace tess
