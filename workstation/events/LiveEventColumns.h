#pragma once

#include <QList>
#include <QString>

class QHeaderView;

namespace tess {

// The column states of the live event grid as one text per operator (`OPR_EVENTS`): the number
// of columns (hidden ones included), "#", each column's width in pixels separated by ",", "#",
// the column shown at each display position separated by ",", "#", "1" (shown) or "0" (hidden)
// per column separated by ",". Widths and visibility go by the column's own index.
//
// The text comes from the application database, written by whatever workstation version the
// operator last closed: it is read tolerantly. A part that does not fit this grid (another
// column count, a width that is not a positive number, an order that is not one position per
// column) leaves that part of the grid as it is; the rest still applies.
class LiveEventColumns {
public:
    struct States {
        int count = 0;
        QList<int> widths;  // by column; 0 where the text gave no usable width
        QList<int> order;   // column at each display position; empty when not usable
        QList<int> visible; // by column: 1, 0, or -1 where the text gave nothing usable
    };

    // The text of the header's present states. A hidden column keeps the width it had before
    // it was hidden (`hiddenWidths` by column, else the header's default section size).
    static QString Save(const QHeaderView& header, const QList<int>& hiddenWidths = {});
    // False (and nothing applied) when the text is not four parts; else applies what fits.
    // `hiddenWidths`, when given, receives by column the width each column had when the text
    // hid it (0 for the others).
    static bool Apply(const QString& text, QHeaderView& header, QList<int>* hiddenWidths = nullptr);

    static States Parse(const QString& text, int columns, bool& wellFormed);
};

} // namespace tess
