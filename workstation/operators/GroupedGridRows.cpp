/*
 * Builds the rows of a grouped grid and marks headings with a flag under HeadingRole on their
 * column 0 cell, which is what IsHeading reads back. The cells are created without an owner;
 * appending them to a model hands them over.
 */
#include "workstation/operators/GroupedGridRows.h"

namespace tess {

QStandardItem* GroupedGridRows::TextCell(const QString& text) {
    auto* item = new QStandardItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

QStandardItem* GroupedGridRows::BoxCell(const QString& text, bool checked) {
    QStandardItem* item = TextCell(text);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

void GroupedGridRows::AppendHeading(QStandardItemModel& model, const QString& caption) {
    QStandardItem* heading = TextCell(caption);
    heading->setData(true, HeadingRole);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    QList<QStandardItem*> cells{heading};
    // Every column gets a read-only cell, since a default item would be editable.
    for (int c = 1; c < model.columnCount(); ++c)
        cells << TextCell(QString());
    model.appendRow(cells);
}

void GroupedGridRows::HeadingFor(QStandardItemModel& model, const QString& caption,
                                 QString& current) {
    // The row count test gives an emptied model its first heading even when `current` still holds
    // the same caption.
    if (model.rowCount() > 0 && caption == current)
        return;
    current = caption;
    AppendHeading(model, caption);
}

bool GroupedGridRows::IsHeading(const QStandardItemModel& model, int row) {
    const QStandardItem* item = model.item(row, 0);
    return item && item->data(HeadingRole).toBool();
}

} // namespace tess
