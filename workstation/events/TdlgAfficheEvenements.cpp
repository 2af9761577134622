/*
 * Builds the column chooser and keeps its check boxes consistent. The caller sets the boxes, runs
 * the dialog and reads them back after an accept; nothing here touches the grid.
 */
#include "workstation/events/TdlgAfficheEvenements.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tess {

namespace {

// In the order of the grid's columns: `Captions[k - 1]` names box k, so moving an entry would make
// its box act on another column.
const char* const Captions[TdlgAfficheEvenements::Boxes] = {
    "Date de réception", "Date de l'evènement", "Evènement",
    "Utilisateur",       "Point accès",         "Autres",
    "Centrale",          "Identifiant",         "N° récept.",
};

} // namespace

TdlgAfficheEvenements::TdlgAfficheEvenements(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgAfficheEvenements"));
    setWindowTitle(QStringLiteral("Affichage des évènements"));
    setProperty("HelpContext", HelpContext);

    AdvGroupBox1 = new QGroupBox(this);
    AdvGroupBox1->setObjectName(QStringLiteral("AdvGroupBox1"));
    auto* boxes = new QVBoxLayout(AdvGroupBox1);
    chkInformations = new QCheckBox(QStringLiteral("Informations"), AdvGroupBox1);
    chkInformations->setObjectName(QStringLiteral("chkInformations"));
    boxes->addWidget(chkInformations);
    for (int k = 1; k <= Boxes; ++k) {
        auto* box = new QCheckBox(QString::fromUtf8(Captions[k - 1]), AdvGroupBox1);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(k));
        boxes->addWidget(box);
        CheckBoxes[k - 1] = box;
        // Unchecking box 2, 3 or 4 emits `toggled(false)`, which checks it again; the nested
        // `toggled(true)` does nothing, so the exchange ends there.
        if (IsAlwaysShown(k))
            connect(box, &QCheckBox::toggled, box, [box](bool checked) {
                if (!checked)
                    box->setChecked(true);
            });
    }
    // `clicked` comes from the operator only, so setting the master box from code leaves the
    // others alone.
    connect(chkInformations, &QCheckBox::clicked, this, &TdlgAfficheEvenements::MasterClicked);

    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    connect(btnValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnValider);
    buttons->addWidget(btnAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AdvGroupBox1);
    layout->addLayout(buttons);
}

void TdlgAfficheEvenements::MasterClicked(bool checked) {
    // Clearing the master box still leaves boxes 2 to 4 checked, through their own handlers.
    for (QCheckBox* box : CheckBoxes)
        box->setChecked(checked);
}

} // namespace tess
