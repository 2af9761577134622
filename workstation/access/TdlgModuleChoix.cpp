#include "workstation/access/TdlgModuleChoix.h"

#include "workstation/access/EquipmentChanges.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tess {

TdlgModuleChoix::TdlgModuleChoix(QWidget* owner, TdmSite* site, qint32 controller, qint32 bus)
    : QDialog(owner), site_(site), controller_(controller), bus_(bus) {
    setObjectName(QStringLiteral("dlgModuleChoix"));
    setWindowTitle(QStringLiteral("Choix du module"));
    setProperty("HelpContext", 9005);
    setModal(true);

    auto* layout = new QGridLayout(this);
    lblModele = new QLabel(QString::fromUtf8("Modèle :"), this);
    cbModele = new QComboBox(this);
    cbModele->setObjectName(QStringLiteral("cbModele"));
    cbModele->addItems({QStringLiteral("QRN 4330 (1 porte)"), QStringLiteral("QRN 4350 (2 portes)"),
                        QStringLiteral("VXM 4390 (8 relais)")});
    cbModele->setCurrentIndex(-1);
    lblAdresse = new QLabel(QStringLiteral("Adresse :"), this);
    cbAdresse = new QComboBox(this);
    cbAdresse->setObjectName(QStringLiteral("cbAdresse"));
    cbAdresse->setEnabled(false);
    layout->addWidget(lblModele, 0, 0);
    layout->addWidget(cbModele, 0, 1);
    layout->addWidget(lblAdresse, 1, 0);
    layout->addWidget(cbAdresse, 1, 1);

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

    connect(cbModele, &QComboBox::currentIndexChanged, this, [this] { cbModeleChange(); });
    connect(btnValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

void TdlgModuleChoix::cbModeleChange() {
    cbAdresse->clear();
    QList<qint32> free;
    // A failed read offers nothing.
    if (site_ && cbModele->currentIndex() >= 0)
        EquipmentChanges::FreeModuleAddresses(*site_, controller_, bus_, cbModele->currentIndex(),
                                              free);
    for (const qint32 a : free)
        cbAdresse->addItem(QString::number(a));
    if (cbAdresse->count() > 0)
        cbAdresse->setCurrentIndex(0);
    const bool offered = cbAdresse->count() > 0;
    cbAdresse->setEnabled(offered);
    btnValider->setEnabled(offered);
}

int TdlgModuleChoix::ModelIndex() const {
    return cbModele->currentIndex();
}

qint32 TdlgModuleChoix::Address() const {
    return cbAdresse->isEnabled() ? cbAdresse->currentText().toInt() : 0;
}

} // namespace tess
