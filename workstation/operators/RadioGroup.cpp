/*
 * Builds a grid of exclusive radio buttons whose button ids equal their item indices, so reading,
 * setting and looking up all work with the same positions.
 */
#include "workstation/operators/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace tess {

RadioGroup::RadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(title, parent), group_(new QButtonGroup(this)) {
    auto* layout = new QGridLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        group_->addButton(button, i);
        // Items fill row by row: with 3 columns, item 4 goes to row 1, column 1. `columns` must
        // not be zero.
        layout->addWidget(button, i / columns, i % columns);
        buttons_.append(button);
    }
    // idClicked follows a click but not setChecked, which keeps a change made from code silent.
    connect(group_, &QButtonGroup::idClicked, this, [this](int) { emit Clicked(); });
}

int RadioGroup::ItemIndex() const {
    return group_->checkedId();
}

void RadioGroup::SetItemIndex(int index) {
    if (index >= 0 && index < buttons_.size()) {
        buttons_.at(index)->setChecked(true);
        return;
    }
    // No item: an exclusive group keeps one checked, so release it for the moment.
    group_->setExclusive(false);
    for (QRadioButton* button : buttons_)
        button->setChecked(false);
    group_->setExclusive(true);
}

QRadioButton* RadioGroup::Item(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_.at(index) : nullptr;
}

} // namespace tess
