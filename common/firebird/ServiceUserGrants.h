#pragma once

#include <QString>

class QSqlDatabase;

namespace tess {

// What the service's Firebird user (the machine setting `DatabaseServiceUser`, made by the
// installer beside the workstations' user) is given on a database of the suite: SELECT, INSERT,
// UPDATE and DELETE on every table and view, USAGE on every sequence, EXECUTE on every
// procedure; nothing of the owner's (no DDL, no grant). The owner gives them: the installer on
// the databases it hands to the server, the workstation on a site it creates, restores or
// upgrades. Only what is missing is granted, so a pass over a database that has them all
// changes nothing.
class ServiceUserGrants {
public:
    // The service's user the machine settings name; empty when none (the embedded engine, an
    // earlier installation) or when it is no plain name (letters, digits and _).
    static QString ServiceUser();
    static bool IsPlainName(const QString& user);

    // Grants what `user` lacks on the open connection's database, as its user (the owner).
    // False, with the server's message in `error`, when the grants could not be made.
    static bool Grant(QSqlDatabase& db, const QString& user, QString* error = nullptr);
};

} // namespace tess
