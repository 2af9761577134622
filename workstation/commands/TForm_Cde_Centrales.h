#pragma once

#include "workstation/commands/CommandWindowBase.h"

#include <QDate>
#include <QTime>

class QDateEdit;
class QGroupBox;
class QRadioButton;
class QTimeEdit;
class QTimer;

namespace tess {

// "Commande mise à jour heure et date centrales.": every controller of the site with the mode,
// date, time and next summer or winter time change that it reports, and the command that sets
// the clock of every target controller: synchronised with the workstation ("O"), from a time
// server ("S") or by hand ("N", the pickers' date and time). The grid only displays; a command
// acknowledged by a controller shows the date and time sent on its row.
class TForm_Cde_Centrales : public CommandWindowBase {
    Q_OBJECT
public:
    enum Column { colNumber, colLabel, colMode, colDate, colTime, colChange };
    enum Mode { modeSynchronised, modeTimeServer, modeManual };
    static constexpr int HelpContext = 9008;
    static const QString DateFormat;
    static const QString TimeFormat;

    TForm_Cde_Centrales(QWidget* owner, Session* session, const CommandContext& context);

    bool CommandSent() const { return commandSent_; }
    // The pickers follow the workstation's clock unless "Manuel" is chosen.
    void Timer_Synchro_PCTimer();
    void RadioGroup_Mode_MajClick();
    // The clock command to every target, by the chosen mode.
    void Button_Valide_CommandeClick() override;

    QGroupBox* RadioGroup_Mode_Maj = nullptr;
    QRadioButton* RadioSynchronised = nullptr;
    QRadioButton* RadioTimeServer = nullptr;
    QRadioButton* RadioManual = nullptr;
    QTimeEdit* DateTimePicker_Heure = nullptr;
    QDateEdit* DateTimePicker_Date = nullptr;
    QTimer* Timer_Synchro_PC = nullptr;

protected:
    RowQuery Rows() const override;
    QByteArray StateQuery() const override;
    bool QueriesEveryTarget() const override { return true; }
    int ControllerOfRow(int row) const override;
    bool ShowRowState(int row, const TCommandAnswer& answer) override;
    int BuildCommand(QByteArray& frame, int number) override;
    QString ExecutedText() const override;
    QString NotAcknowledgedText() const override { return QString(); }
    QString DatabaseErrorText() const override;
    void OnDispatchDone() override;
    void ShowQueryAnswer() override;
    void ShowCommandResult() override;
    void SetCommandsEnabled(bool enabled) override;
    void SelectCell(int row) override { Q_UNUSED(row); }

private:
    Mode ChosenMode() const;

    bool commandSent_ = false;
    QDate sentDate_;
    QTime sentTime_;
};

} // namespace tess
