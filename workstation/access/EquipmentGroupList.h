#pragma once

#include "workstation/access/ListWindowBase.h"

namespace tess {

// A list opened from the equipment window (output groups, lift groups): `Tag` 1 while it is
// open and 0 from the start of its close, which the home window reads when the list reports
// it closed, to open the equipment window again.
class EquipmentGroupList : public ListWindowBase {
    Q_OBJECT
public:
    // The groups are numbered 1 to 100.
    static constexpr qint32 GroupCapacity = 100;

protected:
    EquipmentGroupList(QWidget* owner, Session* session, const AccessContext& context,
                       const ListWindowParameters& parameters);

    // The parameters both lists share: no protected row, new-record id 0, the gates disabled
    // rather than hidden, no live update, Ajouter while `count` gives fewer than 100, a failed
    // read thrown to the application's handler, "groupe" / "groupes", "Exclu".
    static ListWindowParameters GroupParameters(std::function<bool(TdmSite&, qint32&)> count);

    void FormClose(CloseAction& action) override;
};

} // namespace tess
