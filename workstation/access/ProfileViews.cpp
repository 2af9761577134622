/*
 * Maps the kind of view to an editor widget, then runs whichever one was made through a single
 * modal call at the end.
 */
#include "workstation/access/ProfileViews.h"

#include "workstation/access/AccessContext.h"
#include "workstation/access/TfrmGroupeAscenseursEdition.h"
#include "workstation/access/TfrmGroupeLecteursEdition.h"
#include "workstation/core/HomeWindowFactory.h"

#include <QDialog>
#include <memory>

namespace tess {

void ProfileViews::Open(QWidget* owner, Session* session, const AccessContext& context,
                        ProfileView view, qint32 id) {
    // Owns the editor for the length of the call, so it is freed on return and does not wait for
    // `owner` to be destroyed.
    std::unique_ptr<QWidget> editor;
    switch (view) {
    case ProfileView::Schedule:
        if (context.windows)
            editor.reset(
                context.windows->Create(QStringLiteral("TfrmHUtilEdition"), owner, session, id));
        break;
    case ProfileView::ReaderGroup:
        editor = std::make_unique<TfrmGroupeLecteursEdition>(owner, session, id, context);
        break;
    case ProfileView::LiftGroup:
        editor = std::make_unique<TfrmGroupeAscenseursEdition>(owner, id, context);
        break;
    }
    // The cast gives null both for no editor and for a widget that is not a dialog; in either case
    // nothing is shown.
    if (auto* dialog = qobject_cast<QDialog*>(editor.get()))
        dialog->exec();
}

} // namespace tess
