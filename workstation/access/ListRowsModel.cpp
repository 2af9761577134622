/*
 * Serves a flat list whose values come from a callback: Reset sets the row count, and data passes
 * each valid request to the callback, so the owner must call Reset whenever its rows change.
 */
#include "workstation/access/ListRowsModel.h"

namespace tess {

ListRowsModel::ListRowsModel(ItemData itemData, QObject* parent)
    : QAbstractListModel(parent), itemData_(std::move(itemData)) {}

void ListRowsModel::Reset(int count) {
    beginResetModel();
    count_ = count;
    endResetModel();
}

int ListRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

QVariant ListRowsModel::data(const QModelIndex& index, int role) const {
    // Rows past the count and an empty callback give an invalid value.
    if (!index.isValid() || index.row() >= count_ || !itemData_)
        return QVariant();
    return itemData_(index.row(), role);
}

Qt::ItemFlags ListRowsModel::flags(const QModelIndex& index) const {
    // Read-only items: chosen, never edited in place.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace tess
