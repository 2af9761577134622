#pragma once

#include <QString>

namespace tess {

class SiteOpener;
class TdmApplication;

// The check of a login and the session it opens, apart from the login dialog's widgets.
class OperatorLogin {
public:
    enum class Check { DatabaseClosed, EmptyPassword, Refused, Accepted };

    OperatorLogin(TdmApplication& application, SiteOpener& sites)
        : application_(application), sites_(sites) {}

    // The typed password is checked as the application database stores it: the digest of the
    // name, ":" and the password, enciphered. The password never leaves this call in clear.
    // Accepted only when the row of the chosen operator holds that name and that form: two
    // operators may bear one name, and one's password must not open the other's session.
    Check CheckPassword(qint32 operatorId, const QString& name, const QString& password);

    // A new session for the operator, which becomes the current one (the caller has ended the
    // previous one): its operator record loaded, "Ouverture de la session." journalled and the
    // operator's linked site opened. True when that linked site is now open. Throws on a
    // database failure.
    bool OpenSession(qint32 operatorId);

private:
    TdmApplication& application_;
    SiteOpener& sites_;
};

} // namespace tess
