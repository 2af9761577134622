#pragma once

#include <QList>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace tess {

class CommandCellStates;

// Draws a command window's cell over its usual text: for a cell whose state is set, the text
// again in red in columns 0 and 1 (an entity the controller does not know), or the picture of
// that number elsewhere. A state without a picture in the list draws none: a state byte comes
// from a controller and may hold any value.
class CommandCellDelegate : public QStyledItemDelegate {
public:
    static constexpr int TextLeft = 1;
    static constexpr int TextTop = 8;
    static constexpr int PictureLeft = 6;
    static constexpr int PictureTop = 1;

    CommandCellDelegate(const CommandCellStates& states, const QList<QPixmap>& pictures,
                        QObject* parent);

    // Where the pictures go in their cells (PictureLeft, PictureTop unless set).
    void SetPictureOffset(int left, int top) {
        pictureLeft_ = left;
        pictureTop_ = top;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    const CommandCellStates& states_;
    const QList<QPixmap>& pictures_;
    int pictureLeft_ = PictureLeft;
    int pictureTop_ = PictureTop;
};

} // namespace tess
