#pragma once

#include "workstation/access/AccessContext.h"
#include "workstation/users/IdentifierManagementQuery.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace tess {

class Session;

// "Gestion des identifiants": the site's identifiers (personal codes never) filtered by sectors,
// type, status, creation days and assignment, in a sortable grid where free identifiers can be
// ticked and deleted together. Each row keeps its own id, so a delete acts on the ticked rows
// whatever order the grid shows. Nothing is sent: free identifiers are unknown to controllers.
class TDialogIdentifiantGestion : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 7001;
    static constexpr int SelectionColumn = 6;
    static constexpr int ColumnCount = 7;
    // The role of column 0 holding the row's identifier id.
    static constexpr int IdRole = Qt::UserRole + 1;

    TDialogIdentifiantGestion(QWidget* owner, Session* session, const AccessContext& context);

    // The message naming the ticked identifiers a delete kept: given to a user since the grid
    // was filled, they stay his.
    static QString KeptText(const QStringList& numbers);

    // The filter as the controls give it.
    IdentifierManagementQuery::Filter CurrentFilter() const;
    qint32 FilterSectors() const { return filterSectors_; }
    qint32 TotalCount() const { return totalCount_; }
    // The ids of the rows whose check box is ticked, in grid order.
    QList<qint32> TickedIds() const;
    // The id kept with grid row `row` (0 = first data row).
    qint32 RowId(int row) const;

    void FormShow();
    void ButtonFilterApplyClick() { FillGrid(); }
    void buttonDeleteClick();
    // A click on the check box of data row `row`, -1 for the title's.
    void AdvStringGridIdCheckBoxClick(int row);
    void CheckBoxSocieteClick();
    void lboxSocietesClickCheck();
    void CheckBoxTypeSelectClick();
    void CheckBoxStatusSelectClick();
    void CheckBoxDateFilteringClick();
    void DateTimePickerStartChange();
    void DateTimePickerEndCloseUp();

    void FillGrid();
    void CountAllIdentifiers();
    bool OpenFilteredIdentifiers(QList<IdentifierRow>& rows);

    QCheckBox* CheckBoxSociete = nullptr;
    QListWidget* lboxSocietes = nullptr;
    QCheckBox* CheckBoxTypeSelect = nullptr;
    QComboBox* ComboBoxTypeSelect = nullptr;
    QCheckBox* CheckBoxStatusSelect = nullptr;
    QComboBox* ComboBoxStatusSelect = nullptr;
    QCheckBox* CheckBoxDateFiltering = nullptr;
    QLabel* LabelStart = nullptr;
    QDateEdit* DateTimePickerStart = nullptr;
    QLabel* LabelEnd = nullptr;
    QDateEdit* DateTimePickerEnd = nullptr;
    QButtonGroup* RadioGroupAssociation = nullptr;
    QPushButton* ButtonFilterApply = nullptr;
    QLabel* InfoPanel = nullptr;
    QTableWidget* AdvStringGridId = nullptr;
    // The check box in the title cell of "Sélection".
    QCheckBox* CheckBoxTitle = nullptr;
    QPushButton* buttonDelete = nullptr;
    QPushButton* buttonClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildFilterControls(QWidget* group);
    void BuildGrid();
    void PlaceTitleCheckBox();
    void SetTitleTicked(bool ticked);
    void Error(const QString& text) const;

    Session* session_;
    AccessContext context_;
    qint32 filterSectors_ = 0;
    bool allTicked_ = false;
    qint32 totalCount_ = 0;
    // Set while the grid's check boxes change from code.
    bool filling_ = false;
};

} // namespace tess
