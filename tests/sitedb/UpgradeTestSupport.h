#pragma once

#include <QSqlDatabase>
#include <QString>

namespace tess::test {

// What the schema upgrade tests do to a site file the way the workstation does it.
class UpgradeTestSupport {
public:
    // Opens the file with a `TdmSite` of its own, as the workstation opens a site, and closes it
    // again; `leftOpen` tells whether the module kept a connection after the open.
    static int OpenThroughModule(const QString& location, const QString& fileName,
                                 bool* leftOpen = nullptr);
    // Runs SP_CREE_UTILISATEUR (limit 10000) in a transaction of its own, committed as the user
    // creation does; the number given, -1 when the call failed.
    static int CreateUser(QSqlDatabase& db);
    // The same call in the caller's transaction.
    static int CallUserCreation(QSqlDatabase& db);
};

} // namespace tess::test
