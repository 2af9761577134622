/*
 * Shows a grouped check-box model as a table and sizes itself to it. Regroup reads the headings
 * from the model's rows, so it has to run again after the model is refilled.
 */
#include "workstation/operators/GroupedCheckGrid.h"

#include "workstation/operators/GroupedGridRows.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>

namespace tess {

GroupedCheckGrid::GroupedCheckGrid(QWidget* parent) : QTableView(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    verticalHeader()->hide();
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit CellClicked(index.row(), index.column()); });
}

void GroupedCheckGrid::Regroup(const QList<int>& hidden, const QList<int>& fitted) {
    const auto* grid = qobject_cast<const QStandardItemModel*>(model());
    if (!grid)
        return;
    // Spans are held by row number, so old ones would stretch rows that are no longer headings.
    clearSpans();
    for (int column = 0; column < grid->columnCount(); ++column)
        setColumnHidden(column, hidden.contains(column));
    for (int row = 0; row < grid->rowCount(); ++row)
        if (GroupedGridRows::IsHeading(*grid, row))
            setSpan(row, 0, 1, grid->columnCount());
    // Hiding and fitting come before the minimum width, because ContentWidth adds up the current
    // widths of the visible columns.
    for (int column : fitted)
        resizeColumnToContents(column);
    // Every shown column whole: the window widens to the grid rather than cut its columns
    // behind a sideways scroll bar.
    setMinimumWidth(ContentWidth());
}

int GroupedCheckGrid::ContentWidth() const {
    // Room for the vertical scroll bar is counted even while it is not shown.
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < horizontalHeader()->count(); ++column)
        if (!isColumnHidden(column))
            width += columnWidth(column);
    return width;
}

} // namespace tess
