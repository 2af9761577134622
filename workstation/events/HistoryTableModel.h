#pragma once

#include "workstation/events/HistoryRowStore.h"
#include "workstation/events/HistoryRows.h"

#include <QAbstractTableModel>
#include <QTimer>

#include <memory>

namespace tess {

// The read-only grid model of the history rows, over their compact store; every other row
// (the first, third... data rows, the odd rows of a grid whose header is row 0) on the tooltip
// background.
//
// A search's rows come a part at a time: `Search` reads the first screenfuls at once, the rest
// follows in slices between the window's events, so the first rows show at once even for a
// million events. The view is told of the rows read in the background only when they at least
// double the rows it shows (and at the end): each time it is told costs it a pass over all its
// rows, so a million rows cost it a few passes, not one per slice. When the view scrolls to its
// last row, it is shown the rows held meanwhile, or the next screenfuls read at once
// (`canFetchMore`/`fetchMore`). `FetchAll` reads the rest before anything that needs every row
// (exports, tests).
class HistoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The rows read by `Search` before it returns.
    static constexpr qsizetype FirstRows = 500;
    // How long one slice of the reading in the background may keep the window busy.
    static constexpr int SliceMs = 100;

    explicit HistoryTableModel(QObject* parent = nullptr);
    ~HistoryTableModel() override;

    // Empties the grid, runs the statement and shows its first rows; a refusal throws
    // `TessalineError` (the grid then stays empty).
    void Search(QSqlDatabase& db, const HistoryQuery::Statement& statement);
    // Empties the grid and drops a search still being read.
    void Clear();
    // Reads every row still to come; a refusal half-way throws `TessalineError` (the rows read
    // stay), and so does every later call once a read of the search was refused (in the
    // background too): the rows held are then not all of the search's.
    void FetchAll();
    // True while rows of the last search remain to be read.
    bool Reading() const { return cursor_ != nullptr; }

    const HistoryRowStore& Store() const { return store_; }

    // Cells holding `text` get a yellow background; an empty text marks none.
    void SetHighlight(const QString& text, Qt::CaseSensitivity sensitivity);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // A read in the background was refused half-way (the rows read stay shown).
    void ReadFailed(const QString& message);

private:
    // Reads at most `most` rows (or until `deadlineMs` elapsed, when not negative) and shows
    // the rows held (all of them, or in the background only once they double the rows shown or
    // the read ended); rethrows a refusal after showing what was read.
    void Read(qsizetype most, int deadlineMs = -1, bool inBackground = false);
    void ReadSlice();
    // Tells the view of every row held and not shown yet.
    void ShowHeld();

    HistoryRowStore store_;
    qsizetype shown_ = 0;
    std::unique_ptr<HistoryRows::Cursor> cursor_;
    // Why a read of the search was refused; empty while none was.
    QString failure_;
    QTimer slices_;
    QString highlight_;
    Qt::CaseSensitivity sensitivity_ = Qt::CaseInsensitive;
};

} // namespace tess
