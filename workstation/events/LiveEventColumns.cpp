/*
 * Turns the layout of a grid header into a four-part text and back. Save reads the header; Apply
 * has Parse check the parts against the header's column count, then sets widths, order and
 * visibility, in that sequence. Widths and flags are judged column by column, while the display
 * order counts only as a whole. Parse marks what it cannot use with 0, an empty order or -1, and
 * Apply skips those.
 */
#include "workstation/events/LiveEventColumns.h"

#include <QHeaderView>
#include <QStringList>

#include <algorithm>

namespace tess {

namespace {

// An unreadable item becomes -1 and keeps its place, so the items after it still belong to their
// columns: "10,x,30" gives 10, -1, 30 and `allNumbers` false. A blank part gives an empty list
// with `allNumbers` true.
QList<int> Numbers(const QString& part, bool& allNumbers) {
    QList<int> numbers;
    allNumbers = true;
    if (part.trimmed().isEmpty())
        return numbers;
    for (const QString& item : part.split(QLatin1Char(','))) {
        bool ok = false;
        const int value = item.trimmed().toInt(&ok);
        numbers << (ok ? value : -1);
        allNumbers = allNumbers && ok;
    }
    return numbers;
}

QString Join(const QList<int>& numbers) {
    QStringList items;
    for (int number : numbers)
        items << QString::number(number);
    return items.join(QLatin1Char(','));
}

// `order` is a copy, so sorting leaves the caller's list alone. For three columns, 2,0,1 sorts to
// 0,1,2 and passes; 0,0,2 fails at index 1.
bool IsPermutation(QList<int> order, int columns) {
    if (order.size() != columns)
        return false;
    std::sort(order.begin(), order.end());
    for (int i = 0; i < columns; ++i)
        if (order.at(i) != i)
            return false;
    return true;
}

} // namespace

LiveEventColumns::States LiveEventColumns::Parse(const QString& text, int columns,
                                                 bool& wellFormed) {
    States states;
    const QStringList parts = text.split(QLatin1Char('#'));
    wellFormed = parts.size() == 4;
    if (!wellFormed)
        return states;
    bool ok = false;
    states.count = parts.at(0).trimmed().toInt(&ok);
    if (!ok)
        states.count = 0;

    bool allNumbers = false;
    const QList<int> widths = Numbers(parts.at(1), allNumbers);
    for (int i = 0; i < columns; ++i)
        states.widths << (i < widths.size() && widths.at(i) > 0 ? widths.at(i) : 0);

    const QList<int> order = Numbers(parts.at(2), allNumbers);
    if (allNumbers && IsPermutation(order, columns))
        states.order = order;

    const QList<int> visible = Numbers(parts.at(3), allNumbers);
    for (int i = 0; i < columns; ++i) {
        const int flag = i < visible.size() ? visible.at(i) : -1;
        states.visible << (flag == 0 || flag == 1 ? flag : -1);
    }
    return states;
}

QString LiveEventColumns::Save(const QHeaderView& header, const QList<int>& hiddenWidths) {
    const int columns = header.count();
    QList<int> widths, order, visible;
    for (int column = 0; column < columns; ++column) {
        const bool hidden = header.isSectionHidden(column);
        // Qt reports size 0 for a hidden section, so a hidden column's width has to come from
        // elsewhere.
        int width = header.sectionSize(column);
        if (hidden)
            width = column < hiddenWidths.size() && hiddenWidths.at(column) > 0
                        ? hiddenWidths.at(column)
                        : header.defaultSectionSize();
        widths << width;
        visible << (hidden ? 0 : 1);
        // Here the counter stands for a display position, not a column.
        order << header.logicalIndex(column);
    }
    return QString::number(columns) + QLatin1Char('#') + Join(widths) + QLatin1Char('#') +
           Join(order) + QLatin1Char('#') + Join(visible);
}

bool LiveEventColumns::Apply(const QString& text, QHeaderView& header, QList<int>* hiddenWidths) {
    const int columns = header.count();
    bool wellFormed = false;
    const States states = Parse(text, columns, wellFormed);
    if (!wellFormed)
        return false;
    for (int column = 0; column < columns; ++column)
        if (states.widths.at(column) > 0)
            header.resizeSection(column, states.widths.at(column));
    // Positions are settled from left to right. Each move takes its column from that position or
    // from further right, so the positions already settled stay as they are.
    if (!states.order.isEmpty())
        for (int position = 0; position < columns; ++position)
            header.moveSection(header.visualIndex(states.order.at(position)), position);
    if (hiddenWidths)
        *hiddenWidths = QList<int>(columns, 0);
    for (int column = 0; column < columns; ++column) {
        if (states.visible.at(column) < 0)
            continue;
        const bool hide = states.visible.at(column) == 0;
        // The width has to be read before the column is hidden, when its size would become 0, and
        // after the resizing above, so that a width given by the text is the one kept.
        if (hide && hiddenWidths && !header.isSectionHidden(column))
            (*hiddenWidths)[column] = header.sectionSize(column);
        header.setSectionHidden(column, hide);
    }
    return true;
}

} // namespace tess
