/*
 * Turns each way of closing the dialog into one save decision. A button's handler records its
 * request and closes the window; the window's close event then calls `CloseDecision`, which
 * consumes the request and runs the save if one is due. The request must therefore be set before
 * `CloseSelf`.
 */
#include "workstation/access/ButtonCloseDialog.h"

#include "workstation/access/EditionWindowLookup.h"

#include <QBoxLayout>
#include <QPushButton>

#include <utility>

namespace tess {

ButtonCloseDialog::ButtonCloseDialog(QWidget* parent, SaveAnswer otherwise)
    : QDialog(parent), otherwise_(otherwise) {}

void ButtonCloseDialog::btnValiderClick() {
    ClosedByButton = true;
    pendingRequest_ = CloseRequest::Save;
    CloseSelf();
}

void ButtonCloseDialog::btnAnnulerClick() {
    ClosedByButton = true;
    pendingRequest_ = CloseRequest::Drop;
    DropEdits();
    // Cleared before closing, so that the dropped changes no longer count as unsaved.
    Modified = false;
    CloseSelf();
}

void ButtonCloseDialog::done(int result) {
    if (result == QDialog::Accepted)
        btnValiderClick();
    else
        btnAnnulerClick();
}

void ButtonCloseDialog::AddCloseButtons(QBoxLayout* layout) {
    auto* buttons = new QHBoxLayout;
    btnValider = new QPushButton(QStringLiteral("Enregistrer"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    buttons->addStretch();
    buttons->addWidget(btnValider);
    buttons->addWidget(btnAnnuler);
    layout->addLayout(buttons);
    connect(btnValider, &QPushButton::clicked, this, [this] { btnValiderClick(); });
    connect(btnAnnuler, &QPushButton::clicked, this, [this] { btnAnnulerClick(); });
}

void ButtonCloseDialog::CloseSelf() {
    EditionWindowLookup::Close(this);
}

SaveAnswer ButtonCloseDialog::CloseDecision(MessageSink* messages,
                                            const std::function<bool()>& save) {
    // The exchange empties the request as it is read, so a close that ends in StayOpen cannot
    // leave it to the next one.
    const SaveAnswer outcome = DecideClose(std::exchange(pendingRequest_, CloseRequest::None),
                                           otherwise_, ClosedByButton, Modified, messages);
    if (outcome == SaveAnswer::StayOpen)
        return outcome;
    // Reset before the save runs, so a failed save leaves the window ready for a fresh close.
    ClosedByButton = false;
    if (outcome == SaveAnswer::Save && !save())
        return SaveAnswer::StayOpen;
    return outcome;
}

} // namespace tess
