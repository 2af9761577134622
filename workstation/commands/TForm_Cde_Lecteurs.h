#pragma once

#include "workstation/commands/CommandWindowBase.h"

class QRadioButton;
class QToolButton;

namespace tess {

// "Commandes Lecteurs.": every reader the operator may see with the validity, operating mode,
// exit button and door contact its controller reports, and the reader commands (open the
// access, validate, exclude, controlled, free, blocked operation). A reader's states come from
// its own controller's answer and its commands go to that controller alone.
class TForm_Cde_Lecteurs : public CommandWindowBase {
    Q_OBJECT
public:
    enum Column { colNumber, colLabel, colValidity, colMode, colExitButton, colDoor };
    // Pictures of ImageList_Lecteurs.
    enum Picture {
        picValid,
        picExcluded,
        picControlled,
        picFree,
        picBlocked,
        picExitClosed,
        picExitOpen,
        picDoorOpen,
        picDoorClosed,
        picDoorAlarm
    };
    static constexpr int HelpContext = 6001;

    TForm_Cde_Lecteurs(QWidget* owner, Session* session, const CommandContext& context);

    // Asks the states again.
    void SpeedButton_RafraichirClick();
    // The reader's place, as its hint shows it: "Centrale 1, Bus 3, Adresse 2, Lecteur 2".
    static QString ReaderPlace(int numLect);

    QToolButton* SpeedButton_Rafraichir = nullptr;
    QRadioButton* RadioOpen = nullptr;
    QRadioButton* RadioValidate = nullptr;
    QRadioButton* RadioExclude = nullptr;
    QRadioButton* RadioControlled = nullptr;
    QRadioButton* RadioFree = nullptr;
    QRadioButton* RadioBlocked = nullptr;

protected:
    RowQuery Rows() const override;
    QByteArray StateQuery() const override;
    bool QueriesEveryTarget() const override { return true; }
    int ControllerOfRow(int row) const override;
    bool ShowRowState(int row, const TCommandAnswer& answer) override;
    int BuildCommand(QByteArray& frame, int number) override;
    int CommandTarget(int number) const override;
    void ShowQueryAnswer() override;
    void ShowCommandResult() override;
    void SetCommandsEnabled(bool enabled) override;
    void SelectCell(int row) override;
    QString ExecutedText() const override;
    QString NotAcknowledgedText() const override { return QString(); }
    QString DatabaseErrorText() const override;
};

} // namespace tess
