#pragma once

#include <QList>
#include <QTableView>

class QStandardItemModel;

namespace tess {

// The table view of the operator editor's grouped check-box grids: heading rows span the whole
// width, the grid's hidden columns stay hidden, cells are never edited as text (only boxes
// toggle), a click on a cell is reported with its row and column, and the grid is never
// narrower than its shown columns.
class GroupedCheckGrid : public QTableView {
    Q_OBJECT
public:
    explicit GroupedCheckGrid(QWidget* parent = nullptr);

    // Lays out the rows of the model as filled: spans the headings, hides `hidden`, shows the
    // rest and fits the width of `fitted` to their contents.
    void Regroup(const QList<int>& hidden, const QList<int>& fitted);
    // The width that shows every shown column whole beside the vertical scroll bar.
    int ContentWidth() const;

signals:
    void CellClicked(int row, int column);
};

} // namespace tess
