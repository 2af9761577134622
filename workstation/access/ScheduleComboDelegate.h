#pragma once

#include "workstation/core/TdmApplication.h"

#include <QStyledItemDelegate>
#include <functional>

namespace tess {

// The "Horaire" cell's editor of the reader group grid: a drop-down list without free text
// holding the schedule list (entry 0 "Aucun"). The entry chosen goes to `chosen` (row, entry);
// the cell's text and `HRU_ID` are written there, not by the delegate.
class ScheduleComboDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The role of the cell that keeps the member's `HRU_ID`.
    static constexpr int ScheduleRole = Qt::UserRole + 1;

    ScheduleComboDelegate(const TextObjectList& schedules, std::function<void(int, int)> chosen,
                          QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    const TextObjectList& schedules_;
    std::function<void(int, int)> chosen_;
};

} // namespace tess
