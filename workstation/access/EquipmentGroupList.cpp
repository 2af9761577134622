#include "workstation/access/EquipmentGroupList.h"

namespace tess {

EquipmentGroupList::EquipmentGroupList(QWidget* owner, Session* session,
                                       const AccessContext& context,
                                       const ListWindowParameters& parameters)
    : ListWindowBase(owner, session, context, parameters) {
    SetTag(1);
}

ListWindowParameters
EquipmentGroupList::GroupParameters(std::function<bool(TdmSite&, qint32&)> count) {
    ListWindowParameters p;
    p.singularText = 163; // "groupe"
    p.pluralText = 164;   // "groupes"
    p.excludedText = 16;  // "Exclu"
    p.addGate = ListWindowParameters::Gate::Disable;
    p.popupGate = ListWindowParameters::Gate::Disable;
    p.protectedId = -1; // none: group numbers start at 1
    p.newRecordId = 0;
    p.liveUpdate = false; // no deletion record: the next transfer carries the groups
    // A count that cannot be read offers no Ajouter.
    p.roomForRow = [count = std::move(count)](TdmSite& site) {
        qint32 groups = 0;
        return count(site, groups) && groups < GroupCapacity;
    };
    p.readFailureThrows = true;
    return p;
}

void EquipmentGroupList::FormClose(CloseAction& action) {
    SetTag(0);
    ListWindowBase::FormClose(action);
}

} // namespace tess
