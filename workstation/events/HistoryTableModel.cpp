/*
 * Feeds a grid from a search that is still running. Search, FetchAll, the timer's ReadSlice and
 * fetchMore all read through Read, which fills store_ from cursor_ and decides whether ShowHeld
 * tells the view. store_ may hold more rows than the view knows of; shown_ is the number
 * announced, and rowCount and data keep to it. cursor_ is null once a search has ended or failed,
 * while failure_ stays until the next Clear so that FetchAll can still report it.
 */
#include "workstation/events/HistoryTableModel.h"

#include "common/platform/ExceptionChain.h"
#include "common/texts/TextTranslation.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPalette>
#include <QToolTip>

#include <limits>

namespace tess {

namespace {

// Rows read between two looks at the clock.
constexpr qsizetype kClockRows = 256;

} // namespace

HistoryTableModel::HistoryTableModel(QObject* parent) : QAbstractTableModel(parent) {
    slices_.setSingleShot(true);
    // A zero interval fires once the pending window events are handled. The timer is single shot,
    // so a slice starts the next one only after it has finished.
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, [this] { ReadSlice(); });
}

HistoryTableModel::~HistoryTableModel() = default;

void HistoryTableModel::Clear() {
    slices_.stop();
    // store_ and shown_ have to change inside the model reset, or the view would go on asking for
    // rows that are gone.
    beginResetModel();
    cursor_.reset();
    failure_.clear();
    store_.Clear();
    shown_ = 0;
    endResetModel();
}

void HistoryTableModel::Search(QSqlDatabase& db, const HistoryQuery::Statement& statement) {
    Clear();
    try {
        cursor_ = std::make_unique<HistoryRows::Cursor>(db, statement);
    } catch (const std::exception& e) {
        // The grid stays empty: no export may take it for the search's rows.
        failure_ = ExceptionChain(e).join(QLatin1Char('\n'));
        throw;
    }
    Read(FirstRows);
    if (cursor_)
        slices_.start();
}

void HistoryTableModel::FetchAll() {
    slices_.stop();
    Read(std::numeric_limits<qsizetype>::max());
    // A read refused earlier ended the search short of its rows.
    if (!failure_.isEmpty())
        throw TessalineError(failure_);
}

void HistoryTableModel::Read(qsizetype most, int deadlineMs, bool inBackground) {
    if (!cursor_)
        return;
    QElapsedTimer clock;
    clock.start();
    QString failure;
    try {
        for (qsizetype read = 0; read < most && !cursor_->AtEnd();) {
            read += cursor_->Fetch(store_, std::min(kClockRows, most - read));
            // The clock is read only after a portion, so a slice makes progress even when slow,
            // and can overrun its limit by one portion.
            if (deadlineMs >= 0 && clock.elapsed() >= deadlineMs)
                break;
        }
    } catch (const std::exception& e) {
        // Kept as text and thrown at the end of the method, once the rows already read have been
        // shown.
        failure = ExceptionChain(e).join(QLatin1Char('\n'));
    }
    if (!failure.isEmpty())
        failure_ = failure;
    if (!failure.isEmpty() || cursor_->AtEnd())
        cursor_.reset();
    // With 500 rows shown, a background read tells the view again at 1000 or more. A dropped
    // cursor means no further slice will come, so what is held has to be shown now.
    if (!inBackground || !cursor_ || store_.Size() >= 2 * shown_)
        ShowHeld();
    if (!failure.isEmpty())
        throw TessalineError(failure);
}

void HistoryTableModel::ShowHeld() {
    if (store_.Size() <= shown_)
        return;
    // The last row number is inclusive: 500 shown and 1000 held announces rows 500 to 999. shown_
    // changes between the two calls, so rowCount agrees with the announcement once it is complete.
    beginInsertRows(QModelIndex(), int(shown_), int(store_.Size() - 1));
    shown_ = store_.Size();
    endInsertRows();
}

void HistoryTableModel::ReadSlice() {
    try {
        Read(std::numeric_limits<qsizetype>::max(), SliceMs, true);
    } catch (const std::exception& e) {
        // An exception must not leave a timer's slot through Qt's event loop, so it becomes a
        // signal, and no further slice is started.
        emit ReadFailed(ExceptionChain(e).join(QLatin1Char('\n')));
        return;
    }
    if (cursor_)
        slices_.start();
}

bool HistoryTableModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && (cursor_ != nullptr || store_.Size() > shown_);
}

void HistoryTableModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid())
        return;
    // The view scrolled to its last row: the rows read meanwhile, else the next screenfuls at
    // once.
    if (store_.Size() > shown_) {
        ShowHeld();
        return;
    }
    try {
        Read(FirstRows);
    } catch (const std::exception& e) {
        emit ReadFailed(ExceptionChain(e).join(QLatin1Char('\n')));
    }
}

void HistoryTableModel::SetHighlight(const QString& text, Qt::CaseSensitivity sensitivity) {
    highlight_ = text;
    sensitivity_ = sensitivity;
    if (shown_ > 0)
        emit dataChanged(index(0, 0), index(int(shown_) - 1, HistoryRows::ColumnCount - 1),
                         {Qt::BackgroundRole});
}

int HistoryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown_);
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : HistoryRows::ColumnCount;
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown_)
        return QVariant();
    if (role == Qt::DisplayRole)
        return store_.Cell(index.row(), index.column());
    // A match is tested before the row banding, so a marked cell is yellow on banded rows too.
    if (role == Qt::BackgroundRole && !highlight_.isEmpty() &&
        store_.Cell(index.row(), index.column()).contains(highlight_, sensitivity_))
        return QColor(Qt::yellow);
    // Grid row = data row + 1 (the header is row 0): odd grid rows are the even data rows.
    if (role == Qt::BackgroundRole && index.row() % 2 == 0)
        return QToolTip::palette().color(QPalette::ToolTipBase);
    return QVariant();
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return TextTranslation::Localised(HistoryRows::Headers.value(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace tess
