/*
 * Edits one sector's label and validity code in memory, for a caller that reads them after the
 * result Ok. The constructor turns the code into two radio buttons and a check box, and Accept
 * turns them back into a code once the label has passed its check. Valider and the Yes of the
 * closing question share Accept, so neither can get round that check. The changed_ flag, set by
 * the operator's edits, decides whether closing the window asks a question.
 */
#include "workstation/sitedb/TdlgSociete.h"

#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/sitedb/SiteWizardValidation.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tess {

namespace {
constexpr int TextSaveChanges = 27; // "Voulez-vous enregistrer les modifications ?"
} // namespace

TdlgSociete::TdlgSociete(QWidget* owner, qint32 validity, const QString& label,
                         MessageSink& messages)
    : QDialog(owner), messages_(messages), validity_(validity) {
    setObjectName(QStringLiteral("dlgSociete"));
    setWindowTitle(QStringLiteral("Secteur"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Libellé:"), this));
    edLibelle = new QLineEdit(this);
    edLibelle->setObjectName(QStringLiteral("edLibelle"));
    edLibelle->setMaxLength(SiteWizardValidation::LabelLength);
    layout->addWidget(edLibelle);

    grpValidation = new QGroupBox(QStringLiteral("Validation"), this);
    grpValidation->setObjectName(QStringLiteral("grpValidation"));
    auto* group = new QHBoxLayout(grpValidation);
    rbtnOui = new QRadioButton(QStringLiteral("Oui"), grpValidation);
    rbtnNon = new QRadioButton(QStringLiteral("Non"), grpValidation);
    chkExclu = new QCheckBox(QStringLiteral("Exclu"), grpValidation);
    rbtnOui->setObjectName(QStringLiteral("rbtnOui"));
    rbtnNon->setObjectName(QStringLiteral("rbtnNon"));
    chkExclu->setObjectName(QStringLiteral("chkExclu"));
    group->addWidget(rbtnOui);
    group->addWidget(rbtnNon);
    group->addWidget(chkExclu);
    layout->addWidget(grpValidation);

    auto* buttons = new QHBoxLayout;
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    btnValider->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnValider);
    buttons->addWidget(btnAnnuler);
    layout->addLayout(buttons);

    edLibelle->setText(label);
    // Code 2 checks Oui and Exclu, code 0 Oui alone, and code 1 or an unknown one gives Non.
    rbtnOui->setChecked(validity == Valid || validity == Excluded);
    rbtnNon->setChecked(!rbtnOui->isChecked());
    chkExclu->setChecked(validity == Excluded);
    chkExclu->setVisible(rbtnOui->isChecked());
    btnValider->setEnabled(!label.isEmpty());

    // Connected after the initial state, so that building the dialog changes nothing.
    connect(edLibelle, &QLineEdit::textEdited, this, &TdlgSociete::edLibelleChange);
    // A radio button emits clicked even when it was already checked, so such a click also counts
    // as a change.
    connect(rbtnOui, &QRadioButton::clicked, this, &TdlgSociete::grpValidationClick);
    connect(rbtnNon, &QRadioButton::clicked, this, &TdlgSociete::grpValidationClick);
    connect(chkExclu, &QCheckBox::clicked, this, &TdlgSociete::grpValidationClick);
    connect(btnValider, &QPushButton::clicked, this, &TdlgSociete::btnValiderClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &TdlgSociete::btnAnnulerClick);
}

QString TdlgSociete::Label() const {
    return edLibelle->text();
}

// Exclu counts only together with Oui: (true, true) gives 2, (true, false) gives 0, and (false,
// true) gives 1.
qint32 TdlgSociete::ValidityOf(bool oui, bool exclu) {
    if (!oui)
        return NotValid;
    return exclu ? Excluded : Valid;
}

void TdlgSociete::edLibelleChange() {
    // Only emptiness is tested while typing; the other label rules wait for Accept.
    btnValider->setEnabled(!edLibelle->text().isEmpty());
    changed_ = true;
}

// Hiding the box does not untick it: going from Oui with Exclu to Non and back to Oui shows Exclu
// still ticked.
void TdlgSociete::grpValidationClick() {
    // Hidden, not isVisible(): the dialog may not be shown yet.
    chkExclu->setHidden(!rbtnOui->isChecked());
    changed_ = true;
}

bool TdlgSociete::Accept() {
    // The sector label goes to a 16-character ASCII column at the wizard's save; a label it
    // would refuse is refused here, where the operator can still change it.
    const QString refusal = SiteWizardValidation::CheckLabel(Label());
    if (!refusal.isEmpty()) {
        messages_.Error(refusal);
        return false;
    }
    // The code given to the constructor is replaced here only, so a dialog that ends without Ok
    // still returns it from Validity.
    validity_ = ValidityOf(rbtnOui->isChecked(), chkExclu->isChecked());
    done(int(ModalResult::Ok));
    return true;
}

void TdlgSociete::btnValiderClick() {
    Accept();
}

// Ends without a question even after changes, and with Close, so the caller can tell this button
// from the close box.
void TdlgSociete::btnAnnulerClick() {
    done(int(ModalResult::Close));
}

// QDialog sends both Esc and the close box here. Returning without done() leaves the window
// visible, and QDialog then ignores the close event.
void TdlgSociete::reject() {
    if (!changed_) {
        done(int(ModalResult::Cancel));
        return;
    }
    switch (
        messages_.Question(MessageTable::Textes(TextSaveChanges), MessageButtons::YesNoCancel)) {
    case MessageAnswer::Yes:
        Accept(); // a refused label keeps the dialog open
        return;
    case MessageAnswer::No:
        done(int(ModalResult::Cancel));
        return;
    default:
        return; // Cancel: the dialog stays open
    }
}

} // namespace tess
