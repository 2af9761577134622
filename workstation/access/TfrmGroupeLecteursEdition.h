#pragma once

#include "workstation/access/EditionWindowBase.h"
#include "workstation/access/ReaderGroupMembers.h"
#include "workstation/core/TdmApplication.h"

#include <QList>
#include <QPixmap>

class QTableWidget;

namespace tess {

// "Paramétrage groupe de lecteurs C.A.": the label and validity of one reader group and its
// member readers in a grid, each member under an optional user schedule. Button-only rights
// (Save shown with `RightModify` on "settings_readerGroups"), no sector list: the group keeps
// the sectors its creation gave it. The group row and its member rows are written in one
// transaction; the saved group goes to each target controller as that controller's record.
// Opened as an MDI child by the reader group list (`TfrmGroupeLecteursEditionM`) or as a modal
// view dialog by the family and user editors.
class TfrmGroupeLecteursEdition : public EditionWindowBase {
    Q_OBJECT
public:
    enum Column {
        colNumber,
        colController,
        colBus,
        colAddress,
        colReader,
        colLabel,
        colMember,
        colSchedule,
        colView,
        ColumnCount
    };

    TfrmGroupeLecteursEdition(QWidget* owner, Session* session, qint32 recordId,
                              const AccessContext& context);

    static EditionWindowParameters ReaderGroupParameters();

    // A member box or a member's schedule changed since the show.
    bool MembersChanged = false;
    // The operator's user schedules, entry 0 "Aucun" with id 0.
    TextObjectList Schedules;

    // --- handlers named as the window's components
    bool AdvStringGrid1CanEditCell(int row, int column) const;
    void AdvStringGrid1CheckBoxChange(int row);
    // Entry `entry` of the schedule list chosen in the row's "Horaire" cell.
    void AdvStringGrid1ComboChange(int row, int entry);
    void AdvStringGrid1ClickCell(int row, int column);

    // The grid row of reader `reader`, -1 when it is not offered.
    int RowOfReader(qint32 reader) const;
    // The checked rows with the schedule each keeps (`HRU_ID` of its cell, 0 without one).
    QList<ReaderGroupMember> GridMembers() const;
    // The group's record for controller index 0 to 9 from the stored member rows. Throws.
    QByteArray BuildRecord(int controllerIndex);

    // --- components
    QTableWidget* AdvStringGrid1 = nullptr;
    QList<QPixmap> ImageList1;

protected:
    using EditionWindowBase::BuildRecord;

    int CreateRow(qint32& id) override;
    bool DeleteRow(qint32 id) override;
    void LoadControls(const TRecordRow& row) override;
    bool CheckFields(QString& error, int& page) override;
    bool WriteMembers() override;
    // One record per target controller, handed over as one batch.
    bool HandOverRecord(TForm_Maj_Auto_Centrales& live) override;

private:
    void BuildGrid();
    void FillSchedules();
    bool FillGrid();
    bool ShowMembers();
    void ShowSchedule(int row, qint32 schedule);
    void ShowViewPicture(int row, bool shown);
    void UpdateScheduleCell(int row);
    int ScheduleEntry(qint32 schedule) const;
    int CheckedRows() const;

    // The grid or the members failed to load: a save may not rewrite the members from it.
    bool membersUnreliable_ = false;
    bool filling_ = false;
};

// The reader group editor as an MDI child of the main window, opened by the reader group list.
class TfrmGroupeLecteursEditionM : public TfrmGroupeLecteursEdition {
    Q_OBJECT
public:
    using TfrmGroupeLecteursEdition::TfrmGroupeLecteursEdition;
};

} // namespace tess
