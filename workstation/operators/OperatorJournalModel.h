#pragma once

#include "workstation/operators/OperatorStore.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace tess {

// The journal tab's table: one row per journal entry in the order given (newest first), with
// its date and time, operator name, event text and site, and one empty row after the last
// entry. Read only; a cell's full text is also its tool tip, for columns too narrow to show it.
// The entries are kept as read and each cell's text is made when it is asked for, so that a
// journal of a hundred thousand entries opens at once: only the rows on screen are formatted.
class OperatorJournalModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column : int { ColDateTime = 0, ColOperator = 1, ColEvent = 2, ColSite = 3, ColumnCount };

    explicit OperatorJournalModel(QObject* parent = nullptr);

    // Replaces the rows with the entries and sets the headers: "Date", "Opérateur",
    // "Évènement" and "Site" each over its own column. The event text is the entry's string
    // resource filled with its parameters.
    void Fill(const QList<TJournalEntry>& entries);
    // Clears everything, headers included (the purge).
    void Clear();

    // The texts of a row, "" outside the table.
    QString Text(int row, int column) const;
    // The number of entries shown (the empty last row left out).
    int EntryCount() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<TJournalEntry> entries_;
    bool filled_ = false; // the entries, and the empty row after them, are shown
    QStringList headers_;
};

} // namespace tess
