#pragma once

#include "workstation/access/ListWindowBase.h"

namespace tess {

// "Groupe de sorties": the output groups of the site, opened from the equipment window. Every
// operator sees every group (output groups have no sectors). `Tag` is 1 while the list is open
// and 0 from the start of its close: the home window then opens the equipment window again.
// Ajouter needs `RightAdd` and fewer than 100 groups; nothing is sent to the controllers.
class TfrmGroupeSorties : public ListWindowBase {
    Q_OBJECT
public:
    static constexpr qint32 OutputGroupCapacity = 100;

    TfrmGroupeSorties(QWidget* owner, Session* session, const AccessContext& context);

    static ListWindowParameters OutputGroupParameters();

protected:
    QWidget* CreateEditor(qint32 id) override;
    void FormClose(CloseAction& action) override;
};

} // namespace tess
