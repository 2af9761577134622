/*
 * Converts between a typed password and its stored form, with `StoredForm` and `Read` as the two
 * directions. Both treat an empty text as "no password" and bypass the cipher for it.
 */
#include "workstation/core/OperatorPassword.h"

#include "common/platform/ExceptionChain.h"
#include "workstation/core/TdmApplication.h"

namespace tess {

QString OperatorPassword::PlainForm(const TdmApplication& application, const QString& name,
                                    const QString& password) {
    return application.Md5Text(name) + QLatin1Char(':') + password;
}

QString OperatorPassword::StoredForm(const TdmApplication& application, const QString& name,
                                     const QString& password) {
    // Without this exit an empty password would be stored as an enciphered digest and colon, no
    // longer recognisable as empty.
    if (password.isEmpty())
        return QString();
    QString text = PlainForm(application, name, password);
    if (!application.EncryptPassword(text))
        throw TessalineError(QStringLiteral("OperatorPassword::StoredForm"));
    return text;
}

QString OperatorPassword::Read(const TdmApplication& application, const QString& stored) {
    if (stored.isEmpty())
        return QString();
    QString text = stored;
    if (!application.DecryptPassword(text))
        return QString();
    // For the password "abc" the deciphered text has 20 characters and `mid(17)` leaves "abc"; a
    // text of 17 characters or fewer gives an empty result.
    return text.mid(PrefixLength);
}

} // namespace tess
