#pragma once

#include <QStyledItemDelegate>

namespace tess {

// Paints a list window's item as the smooth list did: the label as caption, the info line
// (validity text, red for an excluded row) under it, 40 pixels high; an item with notes or a
// picture (the user list, 78 pixels) shows them too.
class ListItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int ItemHeight = 40;
    // The item data roles the list window fills besides the caption (Qt::DisplayRole).
    static constexpr int InfoRole = Qt::UserRole + 1;
    static constexpr int InfoColourRole = Qt::UserRole + 2;
    static constexpr int IdRole = Qt::UserRole + 3;

    // The notes line under the info line, and a picture (QPixmap) at the item's right.
    static constexpr int NotesRole = Qt::UserRole + 4;
    static constexpr int PictureRole = Qt::UserRole + 5;

    explicit ListItemDelegate(QObject* parent = nullptr, int itemHeight = ItemHeight)
        : QStyledItemDelegate(parent), itemHeight_(itemHeight) {}

    // Where an item's picture and its notes line are drawn, in the list's coordinates: the
    // picture at the item's top right; the notes NotesTop pixels down the item, under the
    // picture, across the item's whole width, when the item is tall enough for that line (the
    // user list's); in a shorter item (the identifier list's, 40 pixels), on the caption's line,
    // right-aligned after the caption, which is `captionWidth` pixels wide in bold.
    static constexpr int NotesTop = 50;
    static QRect PictureArea(const QRect& item);
    static QRect NotesArea(const QRect& item, int captionWidth = 0);
    static bool HasNotesLine(const QRect& item);

    // The font a notes line is drawn in: the item's font, made smaller when the line is wider
    // than `width` (a user number of five digits, a longer language, a list with its scroll
    // bar), by half points down to MinimumNotesScale of its size, so that the line shows whole.
    static constexpr double MinimumNotesScale = 0.75;
    static QFont NotesFont(const QFont& font, const QString& notes, int width);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int itemHeight_;
};

} // namespace tess
