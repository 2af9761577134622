#pragma once

#include "workstation/commands/GridlessCommandWindow.h"

class QGroupBox;
class QRadioButton;

namespace tess {

// "Commande gestion de crise.": whether the site runs in crisis mode, as the first target
// controller reports it, and the command that switches the crisis mode on or off in every
// target. The command can be sent once the mode is known.
class TForm_Cde_Crise : public GridlessCommandWindow {
    Q_OBJECT
public:
    static constexpr int HelpContext = 6013;

    TForm_Cde_Crise(QWidget* owner, Session* session, const CommandContext& context);

    bool CommandSent() const { return commandSent_; }
    int QueriedController() const { return queried_; }

    QGroupBox* RadioGroup_Select_Cmde = nullptr;
    QRadioButton* RadioActivate = nullptr;
    QRadioButton* RadioDeactivate = nullptr;

protected:
    void OnDispatchDone() override;
    void Button_Valide_CommandeClick() override;

private:
    void SendStateQuery();
    void ShowQueryAnswer();
    void ShowCommandResult();
    void ShowMode(char letter);
    void SetCommandsEnabled(bool enabled);

    bool commandSent_ = false;
    int queried_ = 0;
};

} // namespace tess
