#include "workstation/access/ComboItems.h"

#include <QComboBox>
#include <QPushButton>

namespace tess {

void ComboItems::Fill(QComboBox* list, const TextObjectList& items) {
    list->clear();
    for (const auto& [text, id] : items)
        list->addItem(text, id);
}

QPushButton* ComboItems::ViewButton(const QString& name, QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(name);
    button->setFixedWidth(32);
    return button;
}

} // namespace tess
