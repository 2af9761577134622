#pragma once

#include "workstation/events/HistoryFilterStore.h"

#include <QList>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tess {

// The name page of the history filter wizard (step 1 of the management mode): the name of a
// new filter, or the list of saved filters to modify one (its name editable in place) or to
// check several for deletion. The page remembers the row whose name is being edited. "Suivant
// >>" belongs to the wizard; the page shows and hides it through `nextButton`.
class HistoryFilterNamePage : public QWidget {
    Q_OBJECT
public:
    // The management choices of step 0.
    enum Mode { AddMode = 0, ModifyMode = 1, DeleteMode = 2 };
    // Columns of the list.
    enum Column { ColumnNumber = 0, ColumnName = 1, ColumnCreated = 2, ColumnSelection = 3 };

    HistoryFilterNamePage(QPushButton* nextButton, QWidget* parent = nullptr);

    // Empties the list to its header and trailing row, then shows `entries`, each with an
    // unchecked box when there is at least one; hides the delete button.
    void ShowFilters(const std::vector<HistoryFilterStore::Entry>& entries);
    // Whether the list holds a saved filter (its first data row has a number).
    bool HasFilters() const;

    // `tsNomFiltreShow` for the management choice `mode`.
    void tsNomFiltreShow(int mode);
    void edNomFiltreChange();
    // Shows the delete button exactly while a box is checked.
    void UpdateDeleteButton();
    // Numbers of the checked rows, in row order.
    QList<qint32> CheckedNumbers() const;
    // Number and name of the list's selected row (0 and empty without one).
    qint32 SelectedNumber() const;
    QString SelectedName() const;
    // Checks or unchecks the box of data row `row`, as a click would.
    void SetChecked(int row, bool checked);
    int RememberedRow() const { return rememberedRow_; }

    QLabel* Title = nullptr;
    QLabel* NameLabel = nullptr;
    QLineEdit* edNomFiltre = nullptr;
    QTableWidget* AdvStringGrid_NomFiltres = nullptr;
    QPushButton* ButtonNomFiltreSupp = nullptr;

private:
    // The selection moved to (`row`, `column`) from `previousRow`.
    void AdvStringGrid_NomFiltresSelectionChanged(int row, int column, int previousRow);
    // The text of the in-place name editor changed.
    void AdvStringGrid_NomFiltresEditChange(const QString& text);
    void SetNextVisible(bool visible);

    QPushButton* next_;
    int mode_ = AddMode;
    int rememberedRow_ = -1;
};

} // namespace tess
