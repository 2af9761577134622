#include "workstation/access/ListItemDelegate.h"

#include <QApplication>
#include <QPainter>

namespace tess {

QRect ListItemDelegate::PictureArea(const QRect& item) {
    // Above the notes line, so that the notes have the item's whole width.
    return QRect(item.right() - 8 - 40, item.top(), 40, 50);
}

QRect ListItemDelegate::NotesArea(const QRect& item) {
    // 50 pixels down the item, 3 in, as the user list drew them.
    return QRect(item.left() + 3, item.top() + 50, item.width() - 6, item.height() - 50);
}

void ListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    painter->save();
    QRect area = option.rect.adjusted(8, 2, -8, -2);
    const QVariant picture = index.data(PictureRole);
    if (picture.isValid()) {
        const QRect box = PictureArea(option.rect);
        painter->drawPixmap(box, picture.value<QPixmap>());
        area.setRight(box.left() - 4);
    }
    const QVariant notes = index.data(NotesRole);
    QRect lines = area;
    if (notes.isValid())
        lines.setHeight(46);
    const int half = lines.height() / 2;
    QFont caption = option.font;
    caption.setBold(true);
    painter->setFont(caption);
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // A caption with a colour of its own (a forbidden user's, red) keeps it.
    const QVariant captionColour = index.data(Qt::ForegroundRole);
    if (captionColour.isValid())
        painter->setPen(captionColour.value<QColor>());
    painter->drawText(QRect(area.left(), area.top(), area.width(), half),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    painter->setFont(option.font);
    const QVariant colour = index.data(InfoColourRole);
    if (colour.isValid())
        painter->setPen(colour.value<QColor>());
    painter->drawText(QRect(area.left(), area.top() + half, area.width(), lines.height() - half),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(InfoRole).toString());
    if (notes.isValid()) {
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(NotesArea(option.rect), Qt::AlignLeft | Qt::AlignTop, notes.toString());
    }
    painter->restore();
}

QSize ListItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(itemHeight_);
    return size;
}

} // namespace tess
