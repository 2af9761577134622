/*
 * Shows holiday periods in a fixed grid and reads them back from its cells, which are the only
 * place they are kept. Fill, SetDates and ClearRow write the cells, while PeriodAt and Periods
 * rebuild the values from them. All writers raise filling_ while they work, so RepeatChanged
 * stands for the operator's own clicks.
 */
#include "workstation/schedules/HolidayPeriodGrid.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace tess {

namespace {
// Holds the QDate itself beside the shown text, so reading a period back never parses text.
constexpr int kDateRole = Qt::UserRole + 1;
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");
} // namespace

HolidayPeriodGrid::HolidayPeriodGrid(QWidget* parent) : QTableWidget(Rows, 4, parent) {
    setObjectName(QStringLiteral("sgPas"));
    setHorizontalHeaderLabels({QString::fromUtf8("N°"), QString::fromUtf8("Date de début"),
                               QStringLiteral("Date de fin"), QStringLiteral("Renouvelable")});
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setColumnWidth(colNumber, 64);
    setColumnWidth(colStart, 116);
    setColumnWidth(colEnd, 116);
    setColumnWidth(colRepeat, 96);
    filling_ = true;
    for (int row = 1; row <= Rows; ++row) {
        for (int column = 0; column < 4; ++column) {
            auto* cell = new QTableWidgetItem;
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            setItem(row - 1, column, cell);
        }
        Item(row, colNumber)->setText(QString::number(row));
        Item(row, colRepeat)->setCheckState(Qt::Unchecked);
    }
    filling_ = false;
    // Qt sends itemChanged for changes made by code as well as by the operator; filling_ tells
    // them apart.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* cell) {
        if (!filling_ && cell->column() == colRepeat)
            emit RepeatChanged();
    });
}

// Periods beyond row 100 are dropped. The flag is raised after the clearing loop and stays up for
// the check states set below.
void HolidayPeriodGrid::Fill(const QList<THolidayPeriod>& periods) {
    for (int row = 1; row <= Rows; ++row)
        ClearRow(row);
    filling_ = true;
    int row = 1;
    for (const THolidayPeriod& period : periods) {
        if (row > Rows)
            break;
        SetDates(row, period.start, period.end);
        Item(row, colRepeat)->setCheckState(period.renewable ? Qt::Checked : Qt::Unchecked);
        ++row;
    }
    filling_ = false;
}

// The range is tested first because Item gives a null pointer outside the grid. Only the start
// date counts: a row with a start and no end still holds a period.
bool HolidayPeriodGrid::HoldsPeriod(int row) const {
    return row >= 1 && row <= Rows && Item(row, colStart)->data(kDateRole).toDate().isValid();
}

std::optional<THolidayPeriod> HolidayPeriodGrid::PeriodAt(int row) const {
    if (!HoldsPeriod(row))
        return std::nullopt;
    return THolidayPeriod{Item(row, colStart)->data(kDateRole).toDate(),
                          Item(row, colEnd)->data(kDateRole).toDate(),
                          Item(row, colRepeat)->checkState() == Qt::Checked};
}

void HolidayPeriodGrid::SetDateCell(int row, int column, const QDate& date) {
    QTableWidgetItem* cell = Item(row, column);
    cell->setData(kDateRole, date);
    cell->setText(date.isValid() ? date.toString(kDateFormat) : QString());
}

void HolidayPeriodGrid::SetRepeatEditable(int row, bool editable) {
    QTableWidgetItem* cell = Item(row, colRepeat);
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without the checkable flag the box still shows its state but ignores clicks.
    cell->setFlags(editable ? base | Qt::ItemIsUserCheckable : base);
}

void HolidayPeriodGrid::SetDates(int row, const QDate& start, const QDate& end) {
    // Changing the flags of the repeat cell also sends itemChanged, so the guard is needed even
    // though no box is ticked. The former value is put back, not false, because Fill and ClearRow
    // call this with the flag already up.
    const bool wasFilling = filling_;
    filling_ = true;
    SetDateCell(row, colStart, start);
    SetDateCell(row, colEnd, end);
    SetRepeatEditable(row, start.isValid());
    filling_ = wasFilling;
}

void HolidayPeriodGrid::ClearRow(int row) {
    const bool wasFilling = filling_;
    filling_ = true;
    SetDates(row, QDate(), QDate());
    Item(row, colRepeat)->setCheckState(Qt::Unchecked);
    filling_ = wasFilling;
}

// Clearing a row does not move the later ones up, so the free row may lie between two periods.
int HolidayPeriodGrid::FirstFreeRow() const {
    for (int row = 1; row <= Rows; ++row)
        if (!HoldsPeriod(row))
            return row;
    return 0;
}

int HolidayPeriodGrid::PeriodCount() const {
    int count = 0;
    for (int row = 1; row <= Rows; ++row)
        count += HoldsPeriod(row) ? 1 : 0;
    return count;
}

QList<THolidayPeriod> HolidayPeriodGrid::Periods() const {
    QList<THolidayPeriod> periods;
    for (int row = 1; row <= Rows; ++row)
        if (const auto period = PeriodAt(row))
            periods.append(*period);
    return periods;
}

// Qt's rowAt counts from 0 and gives -1 outside the rows, which becomes 0 here.
int HolidayPeriodGrid::RowAtPoint(const QPoint& point) const {
    return rowAt(point.y()) + 1;
}

void HolidayPeriodGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        // The grid removes nothing itself; the key goes out as a signal and is kept from the base
        // class.
        emit DeleteKeyPressed();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

} // namespace tess
