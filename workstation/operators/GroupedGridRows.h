#pragma once

#include <QStandardItemModel>

namespace tess {

// The rows of the operator editor's grouped check-box grids (custom rights, event filter): a
// heading row per run of rows of one category, read-only text cells and check boxes. Only the
// boxes accept the user's changes; headings accept nothing.
class GroupedGridRows {
public:
    static constexpr int HeadingRole = Qt::UserRole + 1;

    static QStandardItem* TextCell(const QString& text);
    static QStandardItem* BoxCell(const QString& text, bool checked);
    // Appends a heading row showing `caption` in column 0.
    static void AppendHeading(QStandardItemModel& model, const QString& caption);
    // Appends a heading when `caption` differs from `current` (or the model is empty) and
    // makes it the current one.
    static void HeadingFor(QStandardItemModel& model, const QString& caption, QString& current);
    static bool IsHeading(const QStandardItemModel& model, int row);
};

} // namespace tess
