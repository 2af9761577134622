#pragma once

#include <QString>

namespace tess {

class TdmApplication;

// The form in which `OPR_MDP` keeps an operator's password, shared by the login (which builds it
// from the chosen name and the typed password and compares it inside SQL) and the operator
// editor (which writes it at every save and shows the password again). The digest of the name
// comes first, so a password is bound to the name it was saved with: a rename must store the form
// again under the new name.
class OperatorPassword {
public:
    // The digest (16 characters) and ":" that precede the password in the plain form.
    static constexpr qsizetype PrefixLength = 17;

    // `TdmApplication::Md5Text` of the name, ":", the password: 17 + n characters.
    static QString PlainForm(const TdmApplication& application, const QString& name,
                             const QString& password);
    // The plain form through `TdmApplication::EncryptPassword`; the empty text for an empty
    // password (an operator without password). When the cipher fails (its box is shown by the
    // module) this throws instead of returning the plain form, which would put the password
    // into the database in clear.
    static QString StoredForm(const TdmApplication& application, const QString& name,
                              const QString& password);
    // The password of a stored form: deciphered, the first 17 characters dropped; the digest is
    // not checked. The empty text for an empty form, and when deciphering fails (the cipher text
    // must never come back as if it were the password, or the next save would store it).
    static QString Read(const TdmApplication& application, const QString& stored);
};

} // namespace tess
