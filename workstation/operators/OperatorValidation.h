#pragma once

#include <QString>

namespace tess {

class TdmApplication;

// What the operator editor checks before a save, from its edits.
struct OperatorIdentity {
    qint32 OperatorId = 0; // the row's id; 1 is the administrator
    QString Name;
    bool NameTyped = false; // the user typed in the name since the program last set it
    QString Code;
    QString Label;
    QString Password;
    QString Confirmation;
};

// The seven rules an operator must keep to be saved, checked in order; the first that fails
// throws a `TessalineError` whose message is its text:
// 1 a name ("Un opérateur doit avoir un nom."); 2 a typed name that no other operator bears,
// case ignored on both sides ("L'opérateur existe déjà"); 3 a code; 4 a label; 5 a password,
// except for the administrator while he is the only operator ("Mot de passe invalide");
// 6 the confirmation equals the password ("Les mots de passe ne correspondent pas."); 7 the
// stored form fits its column ("Le mot de passe est trop long."). The administrator alone may
// keep no password, but a password typed for him still passes rules 6 and 7, so that a typo
// cannot lock the only account out.
class OperatorValidation {
public:
    static constexpr int StoredPasswordLimit = 200;

    explicit OperatorValidation(TdmApplication& application) : application_(application) {}

    void ValidateOperator(const OperatorIdentity& identity) const;

private:
    bool NameTakenByOther(const QString& name, qint32 operatorId) const;

    TdmApplication& application_;
};

} // namespace tess
