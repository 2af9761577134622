#pragma once

#include "workstation/schedules/THolidayPeriod.h"

#include <QList>
#include <QTableWidget>
#include <optional>

namespace tess {

// `sgPas`: the period grid of the holiday group editor. Rows 1 to 100 (one period each, a row
// holds a period exactly when it has a start date) and four columns: number, start, end,
// "Renouvelable". Dates are kept in the cells as date values and shown "dd/MM/yyyy"; only the
// repeat box of a period row can be changed in the grid. Rows are numbered from 1 here.
class HolidayPeriodGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int Rows = 100;
    enum Column { colNumber, colStart, colEnd, colRepeat };

    explicit HolidayPeriodGrid(QWidget* parent = nullptr);

    // Rows 1, 2, ... from `periods` (at most 100), the others emptied.
    void Fill(const QList<THolidayPeriod>& periods);
    bool HoldsPeriod(int row) const;
    std::optional<THolidayPeriod> PeriodAt(int row) const;
    // Both dates of `row`; its repeat box stays as it is.
    void SetDates(int row, const QDate& start, const QDate& end);
    void ClearRow(int row);
    // The first row without a period, 0 when all 100 hold one.
    int FirstFreeRow() const;
    int PeriodCount() const;
    // The periods in row order.
    QList<THolidayPeriod> Periods() const;
    // The row under a viewport point, 0 outside the rows.
    int RowAtPoint(const QPoint& point) const;
    // The current row, 0 when none.
    int CurrentRow() const { return currentRow() + 1; }
    void SetCurrentRow(int row) { setCurrentCell(row - 1, colStart); }

signals:
    // The operator ticked or unticked a repeat box.
    void RepeatChanged();
    void DeleteKeyPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTableWidgetItem* Item(int row, int column) const { return item(row - 1, column); }
    void SetDateCell(int row, int column, const QDate& date);
    void SetRepeatEditable(int row, bool editable);

    bool filling_ = false;
};

} // namespace tess
