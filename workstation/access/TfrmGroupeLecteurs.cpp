/*
 * Runs the reader group list on top of the shared list window, adding what is particular to reader
 * groups. The constructor counts the site's readers once, and that count together with the
 * operator's right decides whether a group can be added. Editors are created here as MDI children
 * and, once placed, stretched towards the bottom of the main window.
 */
#include "workstation/access/TfrmGroupeLecteurs.h"

#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/TfrmGroupeLecteursEdition.h"
#include "workstation/core/Rights.h"
#include "workstation/sitedb/TdmSite.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace tess {

namespace {
// The editor ends this far above the bottom of the main window's client area.
constexpr int kBottomMargin = 32;
} // namespace

TfrmGroupeLecteurs::TfrmGroupeLecteurs(QWidget* owner, Session* session,
                                       const AccessContext& context)
    : ListWindowBase(owner, session, context, ListWindowParameters::ReaderGroups()) {
    // No site or a failed count ends as 0 readers, which keeps the add button visible but
    // disabled.
    if (!context.site || !context.site->CountReaders(readerCount_))
        readerCount_ = 0;
}

void TfrmGroupeLecteurs::UpdateAddAction() {
    // A group needs readers to choose from.
    ActionNouveau->setVisible(true);
    ActionNouveau->setEnabled(readerCount_ != 0 && OperatorHasRight(RightAdd));
}

QWidget* TfrmGroupeLecteurs::CreateEditor(qint32 id) {
    return new TfrmGroupeLecteursEditionM(this, OwnerSession(), id, Context());
}

void TfrmGroupeLecteurs::PlaceEditor(QWidget* editor, const QPoint& position) {
    QMdiArea* area = MdiAreaOf(Owner());
    EditionWindowLookup::Place(area, editor, position);
    auto* frame = qobject_cast<QMdiSubWindow*>(editor->parentWidget());
    // With an area 800 high and the editor at y 40, the frame becomes 800 - 32 - 40 = 728 high.
    // Low on the area the result shrinks, so the frame's minimum height takes over. An editor
    // without an MDI frame keeps its size.
    if (area && frame)
        frame->resize(frame->width(),
                      qMax(frame->minimumHeight(), area->height() - kBottomMargin - position.y()));
}

} // namespace tess
