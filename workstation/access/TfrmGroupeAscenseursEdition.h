#pragma once

#include "workstation/access/GroupEditionWindow.h"
#include "workstation/access/LiftGroupReaders.h"
#include "workstation/core/TdmApplication.h"

namespace tess {

// "Paramétrage groupe d'ascenseurs": the label and validity of one lift group and, in a grid of
// every reader of the site, its member readers with the output group each one drives ("Aucun":
// none). "Visu" opens that output group's editor as a dialog. Saving needs `RightModify` on
// "connection_equipment"; nothing is sent to the controllers.
//
// A member's output group is kept as its `GRS_ID` in the cell, so the group chosen is the group
// stored, whatever the labels. The member rows are rewritten only after a change in the grid,
// in the transaction of the group row, and never from a grid that failed to load.
class TfrmGroupeAscenseursEdition : public GroupEditionWindow {
    Q_OBJECT
public:
    enum Column {
        ColNumber,
        ColController,
        ColBus,
        ColAddress,
        ColReader,
        ColLabel,
        ColMember,
        ColOutputGroup,
        ColView,
        ColumnCount
    };

    TfrmGroupeAscenseursEdition(QWidget* owner, Session* session, qint32 recordId,
                                const AccessContext& context);
    // The view dialog of the family and user editors: the operator of the current session.
    TfrmGroupeAscenseursEdition(QWidget* owner, qint32 recordId, const AccessContext& context);

    bool MembersChanged = false;
    // The output groups offered: "Aucun" (0) first, then every group by number.
    const TextObjectList& OutputGroups() const { return outputGroups_; }

    bool AdvStringGrid1CanEditCell(int row, int column) const;
    void AdvStringGrid1CheckBoxChange(int row, bool checked);
    // Entry `entry` of the output group list chosen for the reader of `row`.
    void AdvStringGrid1ComboChange(int row, int entry);
    void AdvStringGrid1ClickCell(int row, int column);

    // The grid row of reader `number`, -1 when none.
    int RowOf(qint32 number) const;
    bool IsMember(int row) const;
    // The GRS_ID stored for the reader of `row` (0: none or a group that no longer exists).
    qint32 OutputGroupOf(int row) const;
    bool HasViewPicture(int row) const;
    // The member rows the grid gives now.
    QList<LiftGroupMember> GridMembers() const;

protected:
    int CreateRow(qint32& id) override;
    bool DeleteRow(qint32 id) override;
    void LoadControls(const TRecordRow& row) override;
    bool CheckFields(QString& error, int& page) override;
    bool WriteMembers() override;
    // Shows the output group editor of `outputGroup` modally.
    virtual void OpenOutputGroup(qint32 outputGroup);

private:
    void ShowOutputGroup(int row, qint32 outputGroup, bool known);

    TextObjectList outputGroups_;
    bool gridLoaded_ = false;
    bool filling_ = false;
};

} // namespace tess
