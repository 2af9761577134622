#pragma once

#include "workstation/access/SaveQuestion.h"

#include <QDialog>
#include <functional>

class QBoxLayout;
class QPushButton;

namespace tess {

class MessageSink;

// The close protocol of the equipment windows that keep their own, by their buttons (controller
// and reader editors, module outputs window): "Valider" and "Annuler" record their request and
// close the window, Enter and Escape (`done`) go through them, and the window's close event
// takes `CloseDecision`: the save question when changes (`Modified`) close otherwise than by
// the buttons, else the buttons' request, else the window's default outcome. The save itself
// and what each outcome does after it (drop a row, post) stay the window's own.
class ButtonCloseDialog : public QDialog {
    Q_OBJECT
public:
    bool Modified = false;
    bool ClosedByButton = false;
    // "Enregistrer" (the default button) and "Annuler", made by `AddCloseButtons`.
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

    void btnValiderClick();
    // Drops the changes (`DropEdits`) and closes without saving.
    void btnAnnulerClick();
    // Enter and Escape end the window through its buttons, never around its close protocol.
    void done(int result) override;

protected:
    // `otherwise`: how a close ends that no button asked for and no question decided (the close
    // box, the owner).
    ButtonCloseDialog(QWidget* parent, SaveAnswer otherwise);

    // The row of the two buttons at the bottom right of `layout`, bound to their handlers.
    void AddCloseButtons(QBoxLayout* layout);
    // How a button closes the window: through its MDI frame when it has one.
    virtual void CloseSelf();
    // What "Annuler" drops besides the changes flag.
    virtual void DropEdits() {}
    // The outcome of the close event under way; it takes the buttons' request. A Save outcome
    // runs `save`, and its failure keeps the window open (StayOpen) as the question's Cancel
    // does. After a decision, even one that a failed save then undid, the next close starts
    // again as not closed by a button.
    SaveAnswer CloseDecision(MessageSink* messages, const std::function<bool()>& save);

private:
    SaveAnswer otherwise_;
    CloseRequest pendingRequest_ = CloseRequest::None;
};

} // namespace tess
