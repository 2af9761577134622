#pragma once

#include "workstation/commands/GridlessCommandWindow.h"

class QGroupBox;
class QRadioButton;

namespace tess {

// "Commandes centrale.": one factory command to one controller, the one the equipment window
// opened it for: restart it, erase its settings and history, or recover its history. Each
// command is confirmed twice; it goes to that controller alone, and only its "ACK" makes the
// window usable again.
class TForm_Cde_Usine : public GridlessCommandWindow {
    Q_OBJECT
public:
    // `controller`: 1 to 10. Any other number sends nothing: 0 would reach every target.
    TForm_Cde_Usine(QWidget* owner, Session* session, const CommandContext& context,
                    int controller);

    int Controller() const { return controller_; }

    void RadioButton_RelancerClick();
    void RadioButton_RazClick();
    void RadioButton_HistoriqueClick();

    QGroupBox* GroupBox_Commandes = nullptr;
    QRadioButton* RadioButton_Relancer = nullptr;
    QRadioButton* RadioButton_Raz = nullptr;
    QRadioButton* RadioButton_Historique = nullptr;

protected:
    void OnDispatchDone() override;
    void Button_Valide_CommandeClick() override;

private:
    // The first question of a chosen command: Yes allows the command, No clears the choice.
    void ConfirmChoice(QRadioButton* radio, int question);
    void ClearChoices();
    void ShowCommandResult();

    int controller_;
};

} // namespace tess
