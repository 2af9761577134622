#pragma once

#include <QAbstractListModel>

#include <functional>

namespace tess {

// The list box's model of a list window: one item per row the window shows, whose texts,
// colours and picture the window gives when the view asks for them. Nothing is copied per
// item: a list of ten thousand rows costs the rows the window already holds.
class ListRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The value of `role` for row `row` (an invalid value when the row has none).
    using ItemData = std::function<QVariant(int row, int role)>;

    explicit ListRowsModel(ItemData itemData, QObject* parent = nullptr);

    // The window's rows changed: `count` rows from now on.
    void Reset(int count);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    ItemData itemData_;
    int count_ = 0;
};

} // namespace tess
