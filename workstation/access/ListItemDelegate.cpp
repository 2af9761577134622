/*
 * Paints a list item in layers: the style draws the background and selection, then the caption,
 * info line, optional picture and optional notes are drawn on top. The item's height decides where
 * the notes go, and the static geometry methods hold those rules for paint. Texts and colours come
 * from the model's roles; the row height is fixed at construction.
 */
#include "workstation/access/ListItemDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace tess {

// For an item starting at x 0 and 300 wide, right() is 299, so the picture starts at 251 and ends
// at 290, 8 pixels short of the last column.
QRect ListItemDelegate::PictureArea(const QRect& item) {
    // Above the notes line, so that the notes have the item's whole width.
    return QRect(item.right() - 8 - 40, item.top(), 40, 50);
}

bool ListItemDelegate::HasNotesLine(const QRect& item) {
    // Room for a line of text under the caption and the info line.
    return item.height() >= NotesTop + 16;
}

QRect ListItemDelegate::NotesArea(const QRect& item, int captionWidth) {
    if (HasNotesLine(item)) {
        // NotesTop pixels down the item, 3 in, as the user list drew them.
        return QRect(item.left() + 3, item.top() + NotesTop, item.width() - 6,
                     item.height() - NotesTop);
    }
    // The caption's line, from a gap after the caption to the item's right margin.
    const int left = item.left() + 8 + captionWidth + 12;
    // With an item 300 by 40 at x 0 and a caption of 100, left is 120 and the width 172, up to the
    // same right margin as the caption area. The height is 18, the caption's half of the item.
    return QRect(left, item.top() + 2, item.right() - 8 - left + 1, (item.height() - 4) / 2);
}

// Tries smaller sizes until the text fits. From 10 points it goes 9.5, 9, 8.5, 8 and 7.5, the
// limit included; if none fits, the last size tried is returned and paint shortens the text.
QFont ListItemDelegate::NotesFont(const QFont& font, const QString& notes, int width) {
    QFont fitted = font;
    if (QFontMetrics(font).horizontalAdvance(notes) <= width)
        return fitted;
    // A font set in pixels reports a point size of -1, and its size can only change by whole
    // pixels.
    const bool inPoints = font.pointSizeF() > 0;
    const double size = inPoints ? font.pointSizeF() : font.pixelSize();
    const double step = inPoints ? 0.5 : 1.0;
    for (double smaller = size - step; smaller >= size * MinimumNotesScale; smaller -= step) {
        if (inPoints)
            fitted.setPointSizeF(smaller);
        else
            fitted.setPixelSize(int(smaller));
        if (QFontMetrics(fitted).horizontalAdvance(notes) <= width)
            break;
    }
    return fitted;
}

void ListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The style would otherwise draw the caption itself, under the one painted below.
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
    const bool notesLine = notes.isValid() && HasNotesLine(option.rect);
    QRect lines = area;
    // The area starts 2 pixels down, so 46 pixels end at 48, just clear of the notes at 50;
    // caption and info get 23 each.
    if (notesLine)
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
    const QString captionText = index.data(Qt::DisplayRole).toString();
    painter->drawText(QRect(area.left(), area.top(), area.width(), half),
                      Qt::AlignLeft | Qt::AlignVCenter, captionText);
    // Measured with the bold font the caption is drawn in; the normal font would give too small a
    // width and let the notes run into it.
    const int captionWidth = QFontMetrics(caption).horizontalAdvance(captionText);
    painter->setFont(option.font);
    const QVariant colour = index.data(InfoColourRole);
    // Without a colour of its own the info line keeps the caption's pen, including a caption's
    // special colour.
    if (colour.isValid())
        painter->setPen(colour.value<QColor>());
    painter->drawText(QRect(area.left(), area.top() + half, area.width(), lines.height() - half),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(InfoRole).toString());
    if (notes.isValid()) {
        // The pen is set again so that the notes do not take over the colour of the info line or
        // caption.
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect room = NotesArea(option.rect, captionWidth);
        const QFont font = NotesFont(option.font, notes.toString(), room.width());
        painter->setFont(font);
        // A holder's name longer than the item can hold even in the smaller font ends on "…".
        painter->drawText(
            room, notesLine ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignRight | Qt::AlignVCenter,
            QFontMetrics(font).elidedText(notes.toString(), Qt::ElideRight, room.width()));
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
