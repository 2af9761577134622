/*
 * Offers a list of models and, for the one chosen, the free addresses on one bus of a controller.
 * Each model change rebuilds the address list, and its outcome enables or disables both the
 * address box and btnValider, so the state of the box also tells Address() whether a choice
 * exists.
 */
#include "workstation/access/TdlgModuleChoix.h"

#include "workstation/access/EquipmentChanges.h"

#include <QComboBox>
#include <QPushButton>

namespace tess {

TdlgModuleChoix::TdlgModuleChoix(QWidget* owner, TdmSite* site, qint32 controller, qint32 bus)
    : EquipmentChoiceDialog(
          owner, site, QStringLiteral("dlgModuleChoix"), QStringLiteral("Choix du module"),
          QString::fromUtf8("Modèle :"), QStringLiteral("Adresse :"),
          {QStringLiteral("QRN 4330 (1 porte)"), QStringLiteral("QRN 4350 (2 portes)"),
           QStringLiteral("VXM 4390 (8 relais)")}),
      controller_(controller), bus_(bus) {
    cbAdresse->setEnabled(false);
}

void TdlgModuleChoix::cbModeleChange() {
    cbAdresse->clear();
    QList<qint32> free;
    // A failed read offers nothing.
    if (Site() && cbModele->currentIndex() >= 0)
        EquipmentChanges::FreeModuleAddresses(*Site(), controller_, bus_, cbModele->currentIndex(),
                                              free);
    for (const qint32 a : free)
        cbAdresse->addItem(QString::number(a));
    if (cbAdresse->count() > 0)
        cbAdresse->setCurrentIndex(0);
    // No site, no model, a failed read and a bus with nothing free all end here alike: Address()
    // gives 0 and btnValider is off.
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
