#pragma once

#include "workstation/access/ListWindowBase.h"

namespace tess {

// The reader group list: the list window pattern on its parameter row
// (ListWindowParameters::ReaderGroups). Rows come from the member rows, so a group without
// members is never listed; an operator other than operator 1 sees a group when every member
// reader lies within his sectors. Ajouter needs `RightAdd` and a site with readers (counted once
// at construction); the editor opens down to 32 pixels above the bottom of the main window.
class TfrmGroupeLecteurs : public ListWindowBase {
    Q_OBJECT
public:
    TfrmGroupeLecteurs(QWidget* owner, Session* session, const AccessContext& context);

    qint32 ReaderCount() const { return readerCount_; }
    void UpdateAddAction() override;

protected:
    QWidget* CreateEditor(qint32 id) override;
    void PlaceEditor(QWidget* editor, const QPoint& position) override;

private:
    qint32 readerCount_ = 0;
};

} // namespace tess
