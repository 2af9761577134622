/*
 * Builds the frame that the equipment window's choice dialogs have in common: two labelled boxes
 * in a grid with the buttons below. The constructor fills the model box only; a change of model
 * calls cbModeleChange, through which the derived dialog reacts. Every widget has the dialog as
 * parent and is destroyed with it.
 */
#include "workstation/access/EquipmentChoiceDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tess {

EquipmentChoiceDialog::EquipmentChoiceDialog(QWidget* owner, TdmSite* site, const QString& name,
                                             const QString& caption, const QString& modelLabel,
                                             const QString& addressLabel, const QStringList& models)
    : QDialog(owner), site_(site) {
    setObjectName(name);
    setWindowTitle(caption);
    setProperty("HelpContext", 9005);
    setModal(true);

    auto* layout = new QGridLayout(this);
    lblModele = new QLabel(modelLabel, this);
    cbModele = new QComboBox(this);
    cbModele->setObjectName(QStringLiteral("cbModele"));
    cbModele->addItems(models);
    // Adding items to an empty box selects the first one, so the selection is cleared again.
    cbModele->setCurrentIndex(-1);
    lblAdresse = new QLabel(addressLabel, this);
    cbAdresse = new QComboBox(this);
    cbAdresse->setObjectName(QStringLiteral("cbAdresse"));
    // Filled each time the dialog shows, after its first show: sized to what it then holds.
    cbAdresse->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout->addWidget(lblModele, 0, 0);
    layout->addWidget(cbModele, 0, 1);
    layout->addWidget(lblAdresse, 1, 0);
    layout->addWidget(cbAdresse, 1, 1);

    // Created without a parent; addLayout below hands it to the grid, where it spans both columns.
    auto* buttons = new QHBoxLayout;
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setEnabled(false);
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    buttons->addStretch();
    buttons->addWidget(btnValider);
    buttons->addWidget(btnAnnuler);
    layout->addLayout(buttons, 2, 0, 1, 2);

    // Connected after the box is filled: the index changes above would otherwise call the pure
    // virtual cbModeleChange while the derived part does not exist yet.
    connect(cbModele, &QComboBox::currentIndexChanged, this, [this] { cbModeleChange(); });
    connect(btnValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace tess
