#pragma once

#include <QStyledItemDelegate>

namespace tess {

// Paints a list window's item as the smooth list did: the label as caption, the info line
// (validity text, red for an excluded row) under it, 40 pixels high.
class ListItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int ItemHeight = 40;
    // The item data roles the list window fills besides the caption (Qt::DisplayRole).
    static constexpr int InfoRole = Qt::UserRole + 1;
    static constexpr int InfoColourRole = Qt::UserRole + 2;
    static constexpr int IdRole = Qt::UserRole + 3;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace tess
