#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tess {

class HistoryTableModel;

// The grid's search bar: the typed text looked for from the current cell onwards
// ("Suivant") or backwards ("Précédent"), row after row, cell after cell; "Surligner" marks
// every cell that holds it, "Respecter casse" compares the case too.
class HistoryFindBar : public QWidget {
    Q_OBJECT
public:
    HistoryFindBar(QTableView* view, HistoryTableModel* model, QWidget* parent = nullptr);

    // Moves the current cell to the next (or previous) cell holding the text; false when none.
    bool FindNext(bool forward);
    void UpdateHighlight();

    QLineEdit* Edit = nullptr;
    QPushButton* Next = nullptr;
    QPushButton* Previous = nullptr;
    QCheckBox* Highlight = nullptr;
    QCheckBox* MatchCase = nullptr;

private:
    QTableView* view_;
    HistoryTableModel* model_;
};

} // namespace tess
