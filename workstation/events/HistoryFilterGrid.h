#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QTableWidget;

namespace tess {

// The grids of the history filter wizard: read-only tables whose data rows are followed by
// one trailing empty row that cannot be selected (the refusal grid drops it once it has
// rows). The selected row is the current row; a grid without data rows has none, and its
// cells then read as empty.
class HistoryFilterGrid {
public:
    // Columns, whole-row selection, no vertical header, no editing; then `Reset`.
    static void Setup(QTableWidget* grid, const QStringList& headers);
    // Emptied to its header and the trailing empty row.
    static void Reset(QTableWidget* grid);
    // Adds a data row before the trailing empty row (at the end when it has none).
    static void AppendRow(QTableWidget* grid, const QStringList& cells);
    // Drops the trailing empty row.
    static void RemoveTrailingRow(QTableWidget* grid);
    static bool HasTrailingRow(const QTableWidget* grid);
    static int DataRowCount(const QTableWidget* grid);
    static bool IsDataRow(const QTableWidget* grid, int row);
    static QString Cell(const QTableWidget* grid, int row, int column);
    // The cell of the selected row; empty without a selected data row.
    static QString SelectedCell(const QTableWidget* grid, int column);
    // Every row's texts, the trailing empty row included.
    static QList<QStringList> RowTexts(const QTableWidget* grid);
    // Selects the first data row (nothing without one).
    static void SelectFirstRow(QTableWidget* grid);
    // Selects the first data row whose cell in `column` is the decimal text of `number`;
    // false (selection unchanged) when none is.
    static bool SelectGridRowByNumber(QTableWidget* grid, int column, qint32 number);
};

} // namespace tess
