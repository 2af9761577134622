/*
 * Gives two equipment dialogs their fixed names and captions, and lets the cloning one record a
 * destination.
 */
#include "workstation/access/EquipmentStandIns.h"

namespace tess {

TForm_Sorties_4390::TForm_Sorties_4390(QWidget* owner, Session*)
    : PlaceholderDialog(owner, QStringLiteral("Form_Sorties_4390"),
                        QStringLiteral("Sorties VXM 4390"), 9005) {}

TwizClonageQRN::TwizClonageQRN(QWidget* owner)
    : PlaceholderDialog(owner, QStringLiteral("wizClonageQRN"),
                        QStringLiteral("Assistant de clonage de module QRN"), 9005) {}

// Until this is called the destination reads 0, 0, 0, which matches no controller or bus, as both
// count from 1.
void TwizClonageQRN::Choose(qint32 controller, qint32 bus, qint32 address) {
    controller_ = controller;
    bus_ = bus;
    address_ = address;
}

} // namespace tess
