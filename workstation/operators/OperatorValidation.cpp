#include "workstation/operators/OperatorValidation.h"

#include "common/platform/ExceptionChain.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/OperatorPassword.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/operators/OperatorStore.h"

namespace tess {

namespace {

constexpr int InfoNoName = 67;           // "Un opérateur doit avoir un nom."
constexpr int InfoNoCode = 68;           // "Un opérateur doit avoir un code."
constexpr int InfoNoLabel = 69;          // "Un opérateur doit avoir un libellé."
constexpr int InfoPasswordMismatch = 70; // "Les mots de passe ne correspondent pas."
constexpr int InfoPasswordTooLong = 71;  // "Le mot de passe est trop long."
constexpr int TextNameTaken = 48;        // "L'opérateur existe déjà"
constexpr int TextInvalidPassword = 50;  // "Mot de passe invalide"
constexpr qint32 AdministratorId = 1;

[[noreturn]] void Refuse(const QString& text) {
    throw TessalineError(text);
}

} // namespace

bool OperatorValidation::NameTakenByOther(const QString& name, qint32 operatorId) const {
    // Names are stored as typed: "DUPONT" and "Dupont" are one operator to the people who log
    // in, while an operator retyping (or recasing) his own name keeps it.
    const QString upper = name.toUpper();
    for (const auto& [id, stored] : OperatorStore(application_.cnxApplication()).OperatorNames())
        if (id != operatorId && stored.toUpper() == upper)
            return true;
    return false;
}

void OperatorValidation::ValidateOperator(const OperatorIdentity& identity) const {
    if (identity.Name.isEmpty())
        Refuse(MessageTable::Infos(InfoNoName));
    if (identity.NameTyped && NameTakenByOther(identity.Name, identity.OperatorId))
        Refuse(MessageTable::Textes(TextNameTaken));
    if (identity.Code.isEmpty())
        Refuse(MessageTable::Infos(InfoNoCode));
    if (identity.Label.isEmpty())
        Refuse(MessageTable::Infos(InfoNoLabel));
    if (identity.Password.isEmpty()) {
        if (identity.OperatorId == AdministratorId &&
            OperatorStore(application_.cnxApplication()).CountOperators() < 2)
            return;
        Refuse(MessageTable::Textes(TextInvalidPassword));
    }
    if (identity.Password != identity.Confirmation)
        Refuse(MessageTable::Infos(InfoPasswordMismatch));
    if (OperatorPassword::StoredForm(application_, identity.Name, identity.Password).size() >
        StoredPasswordLimit)
        Refuse(MessageTable::Infos(InfoPasswordTooLong));
}

} // namespace tess
