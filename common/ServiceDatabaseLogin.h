#pragma once

#include <QString>

namespace tess {

// The Firebird login of the service's account: the service and the gateway, which run under
// that account, reach the databases as a Firebird user of their own (`DatabaseUser`,
// `DatabasePass` enciphered as the machine settings keep theirs, under the database key) kept in
// a settings file that only that account and root can read: login.ini in a folder of the
// account's own, 0700 (/etc/tessaline/service, or service/ in TESSALINE_REGISTRY_DIR). The
// members of the group read the machine settings and hold the workstations' user only, so that
// none of them can change the service's password. Without that file (an earlier installation,
// an account that cannot read it, the embedded engine) the machine settings' login stands.
class ServiceDatabaseLogin {
public:
    static QString File();

    // Replaces `user` and `cipheredPassword` with the service's own login when its file holds
    // both; true then. Left as they are otherwise.
    static bool Read(QString& user, QString& cipheredPassword);

    // Writes the login, `clearPassword` enciphered, the file readable by its writer alone (its
    // folder is made by the installer as the service account's). False when it cannot be.
    static bool Write(const QString& user, const QString& clearPassword);
};

} // namespace tess
