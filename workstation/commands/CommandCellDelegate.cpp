/*
 * Paints in two layers: the base class draws the cell, then the state byte looked up for the same
 * row and column decides what goes over it.
 */
#include "workstation/commands/CommandCellDelegate.h"

#include "workstation/commands/CommandCellStates.h"

#include <QPainter>

namespace tess {

CommandCellDelegate::CommandCellDelegate(const CommandCellStates& states,
                                         const QList<QPixmap>& pictures, QObject* parent)
    : QStyledItemDelegate(parent), states_(states), pictures_(pictures) {}

void CommandCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const quint8 state = states_.At(index.row(), index.column());
    if (state == CommandCellStates::NoState)
        return;
    painter->save();
    if (index.column() <= 1) {
        // The base layer has already drawn the text and any selection colour, so both are covered
        // before the red text is drawn.
        painter->fillRect(option.rect, option.palette.base());
        painter->setPen(Qt::red);
        painter->drawText(option.rect.adjusted(TextLeft, TextTop, 0, 0),
                          Qt::AlignLeft | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
    } else if (state < pictures_.size()) {
        // State 0 is the first picture; with 3 pictures, states 0 to 2 draw.
        painter->drawPixmap(option.rect.left() + pictureLeft_, option.rect.top() + pictureTop_,
                            pictures_.at(state));
    }
    painter->restore();
}

} // namespace tess
