/*
 * Fills and queries the wizard's tables while keeping the widget's row count apart from the number
 * of data rows. A dynamic property on the widget itself records whether its last row is the empty
 * filler, so the class needs no state of its own. The row arithmetic of appending, counting and
 * selecting goes through that flag. Setup comes first, because Reset and AppendRow create cells
 * for the columns that exist at that moment.
 */
#include "workstation/events/HistoryFilterGrid.h"

#include <QHeaderView>
#include <QTableWidget>

namespace tess {

namespace {

const char* const TrailingProperty = "trailingRow";

QTableWidgetItem* ReadOnlyItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

void HistoryFilterGrid::Setup(QTableWidget* grid, const QStringList& headers) {
    grid->setColumnCount(int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    Reset(grid);
}

void HistoryFilterGrid::Reset(QTableWidget* grid) {
    // Going through zero rows discards the old items, so the single row added next starts blank.
    grid->setRowCount(0);
    grid->setRowCount(1);
    // The trailing row takes neither selection nor focus.
    for (int c = 0; c < grid->columnCount(); ++c) {
        auto* item = new QTableWidgetItem;
        item->setFlags(Qt::NoItemFlags);
        grid->setItem(0, c, item);
    }
    grid->setProperty(TrailingProperty, true);
}

void HistoryFilterGrid::AppendRow(QTableWidget* grid, const QStringList& cells) {
    // With a filler, the new row takes the filler's index and pushes it down: at 3 rows the
    // insertion is at 2 and the filler moves to 3. A cell list shorter than the columns gives
    // empty cells, and surplus texts are ignored.
    const int row = HasTrailingRow(grid) ? grid->rowCount() - 1 : grid->rowCount();
    grid->insertRow(row);
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setItem(row, c, ReadOnlyItem(cells.value(c)));
}

void HistoryFilterGrid::RemoveTrailingRow(QTableWidget* grid) {
    if (!HasTrailingRow(grid))
        return;
    grid->removeRow(grid->rowCount() - 1);
    // The flag must fall together with the row; otherwise the last data row would be counted as
    // the filler. A second call then does nothing.
    grid->setProperty(TrailingProperty, false);
}

bool HistoryFilterGrid::HasTrailingRow(const QTableWidget* grid) {
    return grid->property(TrailingProperty).toBool() && grid->rowCount() > 0;
}

int HistoryFilterGrid::DataRowCount(const QTableWidget* grid) {
    return HasTrailingRow(grid) ? grid->rowCount() - 1 : grid->rowCount();
}

bool HistoryFilterGrid::IsDataRow(const QTableWidget* grid, int row) {
    return row >= 0 && row < DataRowCount(grid);
}

QString HistoryFilterGrid::Cell(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

QString HistoryFilterGrid::SelectedCell(const QTableWidget* grid, int column) {
    const int row = grid->currentRow();
    // currentRow() is -1 without a current cell, which IsDataRow rejects along with the filler.
    return IsDataRow(grid, row) ? Cell(grid, row, column) : QString();
}

QList<QStringList> HistoryFilterGrid::RowTexts(const QTableWidget* grid) {
    QList<QStringList> rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << Cell(grid, r, c);
        rows << cells;
    }
    return rows;
}

void HistoryFilterGrid::SelectFirstRow(QTableWidget* grid) {
    if (DataRowCount(grid) > 0)
        grid->setCurrentCell(0, 0);
}

bool HistoryFilterGrid::SelectGridRowByNumber(QTableWidget* grid, int column, qint32 number) {
    const QString text = QString::number(number);
    // The comparison is on exact text, so 7 finds "7" but not "07" or " 7".
    for (int r = 0; r < DataRowCount(grid); ++r) {
        if (Cell(grid, r, column) == text) {
            grid->setCurrentCell(r, 0);
            return true;
        }
    }
    return false;
}

} // namespace tess
