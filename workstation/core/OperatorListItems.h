#pragma once

#include "workstation/core/TdmApplication.h"

class QComboBox;

namespace tess {

// The operators of a list to choose from (the login box, the choice of the operator to edit):
// each item holds the operator's id and the name as stored, which the login checks. The name
// shown is the stored one, but for the name the installed application database gives operator
// 1, which shows in the program's language ("Administrateur", "Administrador"). The window's
// translation leaves the items alone: another operator's name is never taken for a word.
class OperatorListItems {
public:
    static constexpr int StoredNameRole = Qt::UserRole + 1;
    // Operator 1 and the name the installed application database gives him.
    static constexpr qint32 InstalledAdministratorId = 1;
    static const QString InstalledAdministratorName;

    // Fills the box (emptied first) with the operators, in their order.
    static void Fill(QComboBox& box, const TextObjectList& operators);
    // The name the item shows for an operator.
    static QString ShownName(const QString& storedName, qint32 operatorId);
    // The stored name of the chosen item; empty when none is chosen.
    static QString ChosenStoredName(const QComboBox& box);
};

} // namespace tess
