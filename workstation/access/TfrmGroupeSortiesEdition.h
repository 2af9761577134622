#pragma once

#include "workstation/access/GroupEditionWindow.h"
#include "workstation/access/OutputGroupOutputs.h"

namespace tess {

// "Paramétrage groupe de sorties": the label and validity of one output group and, in a grid of
// every output of every input/output module, the outputs that belong to it. Nothing is sent to
// the controllers: the next parameter transfer reads the group. There is no save question:
// closing without "Enregistrer" drops the edits (and a group created here).
//
// Saving needs `RightModify` on "settings_outputGroups", as the list's Ouvrir does, opened
// from the list or as the lift group editor's view dialog; without it the window is a view.
// The group row and its member rows are written in one transaction, and a save is refused
// when the modules or the membership could not be read: the grid would not hold the members.
class TfrmGroupeSortiesEdition : public GroupEditionWindow {
    Q_OBJECT
public:
    // Grid columns.
    enum Column {
        ColNumber,
        ColController,
        ColBus,
        ColAddress,
        ColOutput,
        ColLabel,
        ColMember,
        ColModule,
        ColumnCount
    };

    TfrmGroupeSortiesEdition(QWidget* owner, Session* session, qint32 recordId,
                             const AccessContext& context);

    // Only the check box of an output row may be changed.
    bool AdvStringGrid1CanEditCell(int row, int column) const;
    // The outputs as the grid shows them now (check boxes included).
    QList<GroupOutput> GridOutputs() const;
    bool MembersLoaded() const { return membersLoaded_; }

    void done(int result) override;

protected:
    int CreateRow(qint32& id) override;
    bool DeleteRow(qint32 id) override;
    void LoadControls(const TRecordRow& row) override;
    bool CheckFields(QString& error, int& page) override;
    bool WriteMembers() override;
    void closeEvent(QCloseEvent* event) override;

    // The group's member rows (a seam for a failing read).
    virtual bool ReadMembers(QList<OutputGroupMember>& members);

private:
    void FillGrid(const QList<GroupOutput>& outputs);

    bool membersLoaded_ = false;
};

} // namespace tess
