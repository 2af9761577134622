#pragma once

#include "common/platform/WindowMessages.h"
#include "workstation/access/ListWindowBase.h"

#include <QListView>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

namespace tess::test {

// The owner of edition windows: keeps the records they report saved.
class RecordingOwner : public QWidget {
public:
    QList<qint64> saved;

protected:
    bool event(QEvent* event) override {
        if (WindowMessageEvent::MessageOf(event) == WM_RECORD_SAVED) {
            saved << static_cast<WindowMessageEvent*>(event)->WParam();
            return true;
        }
        return QWidget::event(event);
    }
};

// The labels of the rows a list shows, in order.
inline QStringList ListLabels(const ListWindowBase& list) {
    QStringList labels;
    for (const ListRow& row : list.Rows())
        labels << row.label;
    return labels;
}

inline QModelIndex ListItem(ListWindowBase& list, int row) {
    return list.DBAdvSmoothListBox1->model()->index(row, 0);
}

// The centre of item `row` in the list's viewport.
inline QPoint ListItemCentre(ListWindowBase& list, int row) {
    return list.DBAdvSmoothListBox1->visualRect(ListItem(list, row)).center();
}

// Makes item `row` current and selected, as a click does.
inline void SelectListItem(ListWindowBase& list, int row) {
    ASSERT_GE(row, 0);
    list.DBAdvSmoothListBox1->setCurrentIndex(ListItem(list, row));
    list.SelectedIndex = row;
}

} // namespace tess::test
