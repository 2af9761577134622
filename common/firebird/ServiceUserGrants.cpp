/*
 * Gives one Firebird user the data rights it still lacks on the connected database, through a
 * single EXECUTE BLOCK run by the server. The block walks the non-system relations, the sequences
 * and the unpackaged procedures in turn, and composes a GRANT for each one whose right is not
 * recorded in RDB$USER_PRIVILEGES. A relation with fewer than four of the privileges S, I, U and D
 * is granted all four again, so one holding three is included.
 */
#include "common/firebird/ServiceUserGrants.h"

#include "common/RegistryHelpers.h"
#include "common/platform/Registry.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace tess {

namespace {

// The user is bound as a value; the names read from the database are quoted there as
// identifiers, so no name becomes statement text of its own.
const char* const GrantBlock = R"(EXECUTE BLOCK (U VARCHAR(63) = ?) AS
DECLARE N VARCHAR(63);
DECLARE T VARCHAR(140);
BEGIN
  T = ' TO USER "' || REPLACE(U, '"', '""') || '"';
  FOR SELECT TRIM(R.RDB$RELATION_NAME) FROM RDB$RELATIONS R
      WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0
        AND (SELECT COUNT(DISTINCT P.RDB$PRIVILEGE) FROM RDB$USER_PRIVILEGES P
             WHERE P.RDB$USER = :U AND P.RDB$USER_TYPE = 8 AND P.RDB$OBJECT_TYPE = 0
               AND P.RDB$RELATION_NAME = R.RDB$RELATION_NAME AND P.RDB$FIELD_NAME IS NULL
               AND P.RDB$PRIVILEGE IN ('S', 'I', 'U', 'D')) < 4
      INTO :N DO
    EXECUTE STATEMENT 'GRANT SELECT, INSERT, UPDATE, DELETE ON "' || REPLACE(N, '"', '""') || '"' || T;
  FOR SELECT TRIM(G.RDB$GENERATOR_NAME) FROM RDB$GENERATORS G
      WHERE COALESCE(G.RDB$SYSTEM_FLAG, 0) = 0
        AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES P
             WHERE P.RDB$USER = :U AND P.RDB$USER_TYPE = 8 AND P.RDB$OBJECT_TYPE = 14
               AND P.RDB$RELATION_NAME = G.RDB$GENERATOR_NAME AND P.RDB$PRIVILEGE = 'G')
      INTO :N DO
    EXECUTE STATEMENT 'GRANT USAGE ON SEQUENCE "' || REPLACE(N, '"', '""') || '"' || T;
  FOR SELECT TRIM(S.RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES S
      WHERE COALESCE(S.RDB$SYSTEM_FLAG, 0) = 0 AND S.RDB$PACKAGE_NAME IS NULL
        AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES P
             WHERE P.RDB$USER = :U AND P.RDB$USER_TYPE = 8 AND P.RDB$OBJECT_TYPE = 5
               AND P.RDB$RELATION_NAME = S.RDB$PROCEDURE_NAME AND P.RDB$PRIVILEGE = 'X')
      INTO :N DO
    EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE "' || REPLACE(N, '"', '""') || '"' || T;
END)";

} // namespace

bool ServiceUserGrants::IsPlainName(const QString& user) {
    // The limit of 31 characters fits the block's VARCHAR(63) parameter. An empty name does not
    // match, so it is refused like one holding a space or a quote.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,31}$"));
    return plain.match(user).hasMatch();
}

QString ServiceUserGrants::ServiceUser() {
    const QString user = Registry::ReadString(Registry::Root::Machine, DatabaseRegistryKey,
                                              QStringLiteral("DatabaseServiceUser"))
                             .trimmed()
                             .toUpper();
    // A value that fails the check is answered like a missing one, and Grant refuses the empty
    // name as well.
    return IsPlainName(user) ? user : QString();
}

bool ServiceUserGrants::Grant(QSqlDatabase& db, const QString& user, QString* error) {
    if (!IsPlainName(user)) {
        if (error)
            *error = QStringLiteral("no plain user name: ") + user;
        return false;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.prepare(QLatin1String(GrantBlock))) {
        // The block compares the name with RDB$USER and puts it in double quotes, and both are
        // case-sensitive: svc_1 must go in as SVC_1, the form Firebird gives an unquoted name.
        query.addBindValue(user.toUpper());
        if (query.exec())
            return true;
    }
    // Reached when either prepare or exec failed; both leave their reason on the query.
    if (error)
        *error = query.lastError().text();
    return false;
}

} // namespace tess
