#include "workstation/access/TdlgCentraleChoix.h"

#include "common/WindowTextTranslator.h"
#include "common/texts/MessageTable.h"
#include "workstation/access/EquipmentChanges.h"

#include <QComboBox>
#include <QPushButton>
#include <QShowEvent>

namespace tess {

namespace {
// lstTextes 12 "Adresse".
constexpr int kTextAddress = 12;
} // namespace

TdlgCentraleChoix::TdlgCentraleChoix(QWidget* owner, TdmSite* site)
    : EquipmentChoiceDialog(
          owner, site, QStringLiteral("dlgCentraleChoix"), QStringLiteral("Ajouter une centrale"),
          QStringLiteral("Choix d'une centrale :"), QString::fromUtf8("Numéro de la centrale :"),
          {QStringLiteral("6150"), QStringLiteral("6170")}) {
    // The model's text is what the new controller's row stores.
    WindowTextTranslator::KeepStoredTexts(cbModele);
}

void TdlgCentraleChoix::showEvent(QShowEvent* event) {
    EquipmentChoiceDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TdlgCentraleChoix::FormShow() {
    // Numbers that cannot be read are not guessed: nothing is offered and "Valider" stays off.
    QList<qint32> free;
    cbAdresse->clear();
    if (Site() && EquipmentChanges::FreeControllerNumbers(*Site(), free)) {
        for (const qint32 n : free)
            cbAdresse->addItem(
                MessageTable::Textes(kTextAddress) + QLatin1Char(' ') + QString::number(n), n);
        if (cbAdresse->count() > 0)
            cbAdresse->setCurrentIndex(0);
    }
    // Filled after the dialog's layout was made: as wide as its longest number from now on.
    cbAdresse->setMinimumWidth(cbAdresse->sizeHint().width());
    cbModeleChange();
}

void TdlgCentraleChoix::cbModeleChange() {
    btnValider->setEnabled(cbModele->currentIndex() >= 0 && cbAdresse->currentIndex() >= 0);
}

qint32 TdlgCentraleChoix::SelectedNumber() const {
    return cbAdresse->currentIndex() >= 0 ? cbAdresse->currentData().toInt() : 0;
}

} // namespace tess
