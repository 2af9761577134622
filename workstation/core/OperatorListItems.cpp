/*
 * Fills a combo box with operators and reads the choice back, keeping the text shown apart from
 * the name stored. Each item carries the id in the default user role and the stored name in
 * `StoredNameRole`, so a localised caption never reaches code that compares names.
 */
#include "workstation/core/OperatorListItems.h"

#include "common/WindowTextTranslator.h"
#include "common/texts/TextTranslation.h"

#include <QComboBox>

namespace tess {

const QString OperatorListItems::InstalledAdministratorName = QStringLiteral("Administrateur");

void OperatorListItems::Fill(QComboBox& box, const TextObjectList& operators) {
    WindowTextTranslator::KeepStoredTexts(&box);
    box.clear();
    for (const auto& [name, id] : operators) {
        box.addItem(ShownName(name, id), id);
        // `addItem` has just appended the item, so it sits at `count() - 1`.
        box.setItemData(box.count() - 1, name, StoredNameRole);
    }
}

QString OperatorListItems::ShownName(const QString& storedName, qint32 operatorId) {
    // Both tests are needed: operator 1 once renamed shows his new name, and another operator
    // called "Administrateur" keeps his untranslated.
    if (operatorId == InstalledAdministratorId && storedName == InstalledAdministratorName)
        return TextTranslation::Localised(storedName);
    return storedName;
}

QString OperatorListItems::ChosenStoredName(const QComboBox& box) {
    return box.currentIndex() < 0 ? QString() : box.currentData(StoredNameRole).toString();
}

} // namespace tess
