#pragma once

#include <QtGlobal>
#include <vector>

namespace tess {

// One state byte per cell of a command window's grid. `NoState` (255) draws nothing over the
// cell; in columns 0 and 1 any other value marks an entity the controller does not know (drawn
// in red); in the other columns the value is the number of the picture the cell shows.
//
// The states are re-made whenever the grid's rows are, so that they always cover the grid (an
// empty list's single row included); a cell outside them reads `NoState`.
class CommandCellStates {
public:
    static constexpr quint8 NoState = 255;
    // The value that marks columns 0 and 1 of an unknown entity.
    static constexpr quint8 Unknown = 1;

    // `rows` × `columns` states, all `NoState`.
    void Reset(int rows, int columns);
    void Clear() { Reset(0, 0); }

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    quint8 At(int row, int column) const;
    // Ignored outside the grid.
    void Set(int row, int column, quint8 state);

    // Columns 0 and 1 of the row marked unknown; IsKnown reads column 0.
    void MarkUnknown(int row);
    bool IsKnown(int row) const { return At(row, 0) == NoState; }

private:
    int rows_ = 0;
    int columns_ = 0;
    std::vector<quint8> states_;
};

} // namespace tess
