#include "workstation/access/ListItemDelegate.h"

#include <QApplication>
#include <QPainter>

namespace tess {

void ListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    painter->save();
    const QRect area = option.rect.adjusted(8, 2, -8, -2);
    const int half = area.height() / 2;
    QFont caption = option.font;
    caption.setBold(true);
    painter->setFont(caption);
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(area.left(), area.top(), area.width(), half),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    painter->setFont(option.font);
    const QVariant colour = index.data(InfoColourRole);
    if (colour.isValid())
        painter->setPen(colour.value<QColor>());
    painter->drawText(QRect(area.left(), area.top() + half, area.width(), area.height() - half),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(InfoRole).toString());
    painter->restore();
}

QSize ListItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(ItemHeight);
    return size;
}

} // namespace tess
