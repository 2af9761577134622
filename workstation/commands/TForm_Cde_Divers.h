#pragma once

#include "workstation/commands/CommandWindowBase.h"

class QRadioButton;

namespace tess {

// The validation commands of one kind of access-rule entity (6 reader groups, 7 families,
// 8 sectors, 9 user schedules, 10 automation schedules, 11 holiday groups, 12 output groups,
// 13 lift groups): the entities the operator may see with the validity the first target
// controller holds, and the commands that validate or exclude one of them in every target,
// whose letter is then written to the site database.
class TForm_Cde_Divers : public CommandWindowBase {
    Q_OBJECT
public:
    enum Column { colNumber, colLabel, colValidity };
    enum Picture { picValid, picExcluded };

    TForm_Cde_Divers(QWidget* owner, Session* session, const CommandContext& context, int kind);

    int Kind() const { return kind_; }
    // Caption (text kind - 6) and help context 6002 + (kind - 6); nothing for another kind.
    void ApplyKind();
    // The kind's name from text 9, without its quotes ("groupes lecteurs" ... "groupes
    // ascenseurs").
    QString KindName() const;

    QRadioButton* RadioValidate = nullptr;
    QRadioButton* RadioExclude = nullptr;

protected:
    RowQuery Rows() const override;
    QByteArray StateQuery() const override;
    bool ShowRowState(int row, const TCommandAnswer& answer) override;
    int BuildCommand(QByteArray& frame, int number) override;
    void ApplyCommand(int row) override;
    QString ExecutedText() const override;
    QString NotAcknowledgedText() const override;
    QString DatabaseErrorText() const override;
    QString LoadErrorText(const QString& driverText) const override;

private:
    int kind_;
};

} // namespace tess
