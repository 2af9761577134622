/*
 * Keeps the states in one flat vector, row after row, behind bounds checks, so that callers may
 * read or set a cell outside the grid.
 */
#include "workstation/commands/CommandCellStates.h"

namespace tess {

void CommandCellStates::Reset(int rows, int columns) {
    rows_ = qMax(0, rows);
    columns_ = qMax(0, columns);
    states_.assign(std::size_t(rows_) * std::size_t(columns_), NoState);
}

quint8 CommandCellStates::At(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        return NoState;
    // With 5 columns, row 2, column 3 is element 2 * 5 + 3 = 13.
    return states_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)];
}

void CommandCellStates::Set(int row, int column, quint8 state) {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        return;
    states_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)] = state;
}

void CommandCellStates::MarkUnknown(int row) {
    Set(row, 0, Unknown);
    Set(row, 1, Unknown);
}

} // namespace tess
