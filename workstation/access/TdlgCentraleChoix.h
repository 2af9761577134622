#pragma once

#include "workstation/access/EquipmentChoiceDialog.h"

namespace tess {

// "Ajouter une centrale": the model and the number of a new controller. The numbers offered
// are those not in use, read when the dialog is shown; "Valider" waits for a model.
class TdlgCentraleChoix : public EquipmentChoiceDialog {
    Q_OBJECT
public:
    TdlgCentraleChoix(QWidget* owner, TdmSite* site);

    // The number of the chosen item (0 when none).
    qint32 SelectedNumber() const;

    void FormShow();
    void cbModeleChange() override;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace tess
