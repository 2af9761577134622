#pragma once

#include "workstation/access/EquipmentChoiceDialog.h"

namespace tess {

// "Choix du module": the model and the address of a new module on one bus of one controller.
// Each model choice reads the bus anew and offers the addresses its family leaves free.
class TdlgModuleChoix : public EquipmentChoiceDialog {
    Q_OBJECT
public:
    TdlgModuleChoix(QWidget* owner, TdmSite* site, qint32 controller, qint32 bus);

    // The model's index (0 QRN 4330, 1 QRN 4350, 2 VXM 4390; -1 none) and the chosen address
    // (0 while the address box is disabled).
    int ModelIndex() const;
    qint32 Address() const;

    void cbModeleChange() override;

private:
    qint32 controller_;
    qint32 bus_;
};

} // namespace tess
