/*
 * Fills combo boxes so that the selected item's data is the record's id, and makes the small
 * button placed beside them.
 */
#include "workstation/access/ComboItems.h"

#include "common/texts/MessageTable.h"

#include <QComboBox>
#include <QPushButton>

namespace tess {

void ComboItems::Fill(QComboBox* list, const TextObjectList& items) {
    list->clear();
    for (const auto& [text, id] : items)
        list->addItem(text, id);
}

void ComboItems::FillAfterNone(QComboBox* list, const TextObjectList& items) {
    // lstTextes 25 "Aucun".
    constexpr int textNone = 25;
    // `Fill` empties the list, so "Aucun" can only be inserted afterwards; it then takes index 0.
    Fill(list, items);
    list->insertItem(0, MessageTable::Textes(textNone), 0);
}

QPushButton* ComboItems::ViewButton(const QString& name, QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(name);
    button->setFixedWidth(32);
    return button;
}

} // namespace tess
