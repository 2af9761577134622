#pragma once

#include "workstation/commands/CommandWindowBase.h"

class QRadioButton;

namespace tess {

// "Commandes zones antipassback": the anti-passback zones the operator may see with the
// validity, the persons present and the threshold that the first target controller reports,
// and the zone commands to every target: validate, exclude, reset the count of persons present.
// A reset clears the zone's users in T_UTILISATEURS_SUP as it is sent, whatever its outcome.
class TForm_Cde_APB : public CommandWindowBase {
    Q_OBJECT
public:
    enum Column { colNumber, colLabel, colValidity, colPresent, colThreshold };
    enum Picture { picValid, picExcluded, picThreshold };
    static constexpr int HelpContext = 6010;

    TForm_Cde_APB(QWidget* owner, Session* session, const CommandContext& context);

    // The zones an operator may see: every zone for operator 1 (`filtered` false), else the
    // zones whose every reader lies inside the operator's sectors.
    static RowQuery ZoneRows(bool filtered, qint32 sectorMask);

    // Clears the anti-passback position of every user in the current row's zone; false (with
    // its message box) when the write failed.
    bool ResetZoneOccupants();

    QRadioButton* RadioValidate = nullptr;
    QRadioButton* RadioExclude = nullptr;
    QRadioButton* RadioReset = nullptr;

protected:
    RowQuery Rows() const override;
    QByteArray StateQuery() const override;
    bool ShowRowState(int row, const TCommandAnswer& answer) override;
    int BuildCommand(QByteArray& frame, int number) override;
    void ApplyCommand(int row) override;
    QString ExecutedText() const override;
    QString NotAcknowledgedText() const override;
    QString DatabaseErrorText() const override;
};

} // namespace tess
