#include "workstation/access/TdlgCentraleChoix.h"

#include "common/texts/MessageTable.h"
#include "workstation/access/EquipmentChanges.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace tess {

namespace {
// lstTextes 12 "Adresse".
constexpr int kTextAddress = 12;
} // namespace

TdlgCentraleChoix::TdlgCentraleChoix(QWidget* owner, TdmSite* site) : QDialog(owner), site_(site) {
    setObjectName(QStringLiteral("dlgCentraleChoix"));
    setWindowTitle(QStringLiteral("Ajouter une centrale"));
    setProperty("HelpContext", 9005);
    setModal(true);

    auto* layout = new QGridLayout(this);
    lblModele = new QLabel(QStringLiteral("Choix d'une centrale :"), this);
    cbModele = new QComboBox(this);
    cbModele->setObjectName(QStringLiteral("cbModele"));
    cbModele->addItems({QStringLiteral("6150"), QStringLiteral("6170")});
    cbModele->setCurrentIndex(-1);
    lblAdresse = new QLabel(QString::fromUtf8("Numéro de la centrale :"), this);
    cbAdresse = new QComboBox(this);
    cbAdresse->setObjectName(QStringLiteral("cbAdresse"));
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

void TdlgCentraleChoix::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TdlgCentraleChoix::FormShow() {
    // Numbers that cannot be read are not guessed: nothing is offered and "Valider" stays off.
    QList<qint32> free;
    cbAdresse->clear();
    if (site_ && EquipmentChanges::FreeControllerNumbers(*site_, free)) {
        for (const qint32 n : free)
            cbAdresse->addItem(
                MessageTable::Textes(kTextAddress) + QLatin1Char(' ') + QString::number(n), n);
        if (cbAdresse->count() > 0)
            cbAdresse->setCurrentIndex(0);
    }
    cbModeleChange();
}

void TdlgCentraleChoix::cbModeleChange() {
    btnValider->setEnabled(cbModele->currentIndex() >= 0 && cbAdresse->currentIndex() >= 0);
}

qint32 TdlgCentraleChoix::SelectedNumber() const {
    return cbAdresse->currentIndex() >= 0 ? cbAdresse->currentData().toInt() : 0;
}

} // namespace tess
