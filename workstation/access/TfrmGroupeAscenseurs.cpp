/*
 * Describes the lift group list to the generic group list window: query, sector column, rights
 * key, and the functions that count and delete rows. The constructor passes this description to
 * the base, and CreateEditor supplies the editor window.
 */
#include "workstation/access/TfrmGroupeAscenseurs.h"

#include "workstation/access/TfrmGroupeAscenseursEditionM.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

TfrmGroupeAscenseurs::TfrmGroupeAscenseurs(QWidget* owner, Session* session,
                                           const AccessContext& context)
    : EquipmentGroupList(owner, session, context, LiftGroupParameters()) {}

ListWindowParameters TfrmGroupeAscenseurs::LiftGroupParameters() {
    // Fields not assigned below keep what GroupParameters set.
    ListWindowParameters p =
        GroupParameters([](TdmSite& site, qint32& count) { return site.CountLiftGroups(count); });
    p.objectName = QStringLiteral("frmGroupeAscenseurs");
    p.caption = QStringLiteral("Groupe d'ascenseurs");
    p.helpContext = 9007;
    p.selectClause =
        QStringLiteral("select GRA_LIBELLE, GRA_ID, GRA_VALIDE from T_GRP_ASCENSEURS_GRA");
    p.rowMaskExpression = QStringLiteral("GRA_SOCIETE");
    p.orderClause = QStringLiteral(" ORDER BY GRA_LIBELLE ASC");
    p.rightsKey = QStringLiteral("settings_elevatorGroups");
    // Names the class that CreateEditor instantiates; renaming that class means changing both.
    p.editorClass = QStringLiteral("TfrmGroupeAscenseursEditionM");
    p.deleteQuestion = 167;
    p.deleteRow = [](TdmSite& site, qint32 id) { return site.DeleteLiftGroup(id); };
    return p;
}

QWidget* TfrmGroupeAscenseurs::CreateEditor(qint32 id) {
    return new TfrmGroupeAscenseursEditionM(this, OwnerSession(), id, Context());
}

} // namespace tess
