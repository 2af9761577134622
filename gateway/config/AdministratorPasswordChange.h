#pragma once

#include <QString>

#include <functional>

namespace tess {

// The database administrator's password changed on the server itself, over one attachment the
// Firebird server's gate has checked (`DatabaseAttachment::Open`: the account holding the
// server's port looked at before connecting, the far end of the connection after it and before
// any statement): `ALTER USER … PASSWORD` with the new password a bound parameter, then the
// commit. The passwords never reach a tool, its arguments or its input; what goes out before
// the gate's second look is the login alone, which Srp makes of no use to a listener.
class AdministratorPasswordChange {
public:
    struct Request {
        // The server's security database ("127.0.0.1/<port>:security.db").
        QString database;
        QString user;
        QString password;
        QString newPassword;
    };
    // Empty when the server took the new password; else why not: the gate's line naming the
    // holder of the port, or what the server answered.
    using Changer = std::function<QString(const Request&)>;

    static QString OnServer(const Request& request);

    // The statement run, its one parameter the new password: the user's name quoted as an
    // identifier, the password as a literal built inside the server.
    static QString Statement(const QString& user);
};

} // namespace tess
