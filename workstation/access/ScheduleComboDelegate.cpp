#include "workstation/access/ScheduleComboDelegate.h"

#include <QComboBox>

namespace tess {

ScheduleComboDelegate::ScheduleComboDelegate(const TextObjectList& schedules,
                                             std::function<void(int, int)> chosen, QObject* parent)
    : QStyledItemDelegate(parent), schedules_(schedules), chosen_(std::move(chosen)) {}

QWidget* ScheduleComboDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                             const QModelIndex&) const {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    for (const auto& [label, id] : schedules_)
        combo->addItem(label, id);
    return combo;
}

void ScheduleComboDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = static_cast<QComboBox*>(editor);
    const QVariant schedule = index.data(ScheduleRole);
    // A schedule outside the list (another operator's sectors, or deleted) selects nothing.
    const int entry = schedule.isValid() ? combo->findData(schedule.toInt()) : 0;
    combo->setCurrentIndex(entry);
    combo->setProperty("shownEntry", entry);
}

void ScheduleComboDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                         const QModelIndex& index) const {
    auto* combo = static_cast<QComboBox*>(editor);
    const int entry = combo->currentIndex();
    // Only a choice changes the cell: opening and leaving the list keeps the member's schedule.
    if (entry >= 0 && entry != combo->property("shownEntry").toInt() && chosen_)
        chosen_(index.row(), entry);
}

} // namespace tess
