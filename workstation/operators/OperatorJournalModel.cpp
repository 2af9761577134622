/*
 * Presents journal entries as a read-only table whose texts are made on demand. Fill and Clear
 * swap the whole content inside a model reset, and data passes each request to Text, which formats
 * one cell. `filled_` separates a table that was never filled or was cleared, with no rows at all,
 * from a filled one that has no entries.
 */
#include "workstation/operators/OperatorJournalModel.h"

#include "common/texts/MessageTable.h"
#include "common/texts/StringResources.h"
#include "workstation/events/LiveEventPoll.h"
#include "workstation/operators/FormatJournalAction.h"

namespace tess {

namespace {

// The header texts of the message table: 249 "Date", 250 "Site", 251 "Opérateur",
// 252 "Évènement".
constexpr int TextDate = 249;
constexpr int TextSite = 250;
constexpr int TextOperator = 251;
constexpr int TextEvent = 252;

} // namespace

OperatorJournalModel::OperatorJournalModel(QObject* parent) : QAbstractTableModel(parent) {}

void OperatorJournalModel::Fill(const QList<TJournalEntry>& entries) {
    beginResetModel();
    // The order here must follow the Column enum, not the message numbers, because headerData
    // looks headers up by column.
    headers_ = {MessageTable::Textes(TextDate), MessageTable::Textes(TextOperator),
                MessageTable::Textes(TextEvent), MessageTable::Textes(TextSite)};
    entries_ = entries;
    filled_ = true;
    endResetModel();
}

void OperatorJournalModel::Clear() {
    beginResetModel();
    entries_.clear();
    filled_ = false;
    headers_.clear();
    endResetModel();
}

QString OperatorJournalModel::Text(int row, int column) const {
    // The empty last row has the index entries_.size(), so it ends here and reads as blank.
    if (row < 0 || row >= entries_.size())
        return QString();
    const TJournalEntry& entry = entries_.at(row);
    switch (column) {
    case ColDateTime:
        return LiveEventPoll::GridTime(entry.DateTime);
    case ColOperator:
        return entry.OperatorName;
    case ColEvent:
        // ACTION_ID holds the language offset of the workstation that wrote the entry, so each
        // entry reads in the language it was written in.
        return FormatJournalAction(StringResources::Text(entry.ActionId), entry.Parameters);
    case ColSite:
        return entry.Site;
    default:
        return QString();
    }
}

int OperatorJournalModel::EntryCount() const {
    return int(entries_.size());
}

int OperatorJournalModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    if (parent.isValid() || !filled_)
        return 0;
    // Three entries give four rows, and an empty journal still gives one.
    return int(entries_.size()) + 1;
}

int OperatorJournalModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OperatorJournalModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    const QString text = Text(index.row(), index.column());
    // Without a text there is no tool tip, as on the empty last row.
    if (role == Qt::ToolTipRole && text.isEmpty())
        return QVariant();
    return text;
}

QVariant OperatorJournalModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // After Clear the header list is empty while the four columns remain, so the bounds test is
    // needed.
    return section >= 0 && section < headers_.size() ? headers_.at(section) : QString();
}

Qt::ItemFlags OperatorJournalModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace tess
