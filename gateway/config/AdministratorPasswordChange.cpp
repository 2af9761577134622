/*
 * Changes the administrator's password over a short-lived named connection: DatabaseAttachment
 * opens the login, a block built from the user's name runs in one transaction, and the commit
 * decides the outcome. Each step runs once the one before it has succeeded, and the reason for a
 * failure becomes the returned text. Callers read an empty text as success.
 */
#include "gateway/config/AdministratorPasswordChange.h"

#include "common/firebird/DatabaseAttachment.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/firebird/JoiningTransaction.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace tess {

QString AdministratorPasswordChange::Statement(const QString& user) {
    // Both kinds of quote are doubled because the name is an identifier inside a string literal:
    // a"b'c becomes a""b''c.
    QString quoted = user;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    // Inside the text EXECUTE STATEMENT runs, the identifier's quotes stay as they are and
    // every quote of the password is doubled by the server.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("EXECUTE BLOCK (NEW_PASSWORD VARCHAR(255) CHARACTER SET UTF8 = ?) AS\n"
                          "BEGIN\n"
                          "  EXECUTE STATEMENT 'ALTER USER \"%1\" PASSWORD ''' ||\n"
                          "    REPLACE(:NEW_PASSWORD, '''', '''''') || '''';\n"
                          "END")
        .arg(quoted);
}

QString AdministratorPasswordChange::OnServer(const Request& request) {
    FirebirdEnvironment::Prepare();
    // Adding a connection under a name already in use would replace the first one, hence the fresh
    // UUID.
    const QString name =
        QStringLiteral("administrator-password-") + QUuid::createUuid().toString(QUuid::Id128);
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(request.database);
        db.setUserName(request.user);
        db.setPassword(request.password);
        if (!DatabaseAttachment::Open(db, problem)) {
            if (problem.isEmpty())
                problem = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!db.transaction()) {
                problem = db.lastError().text();
            } else if (!query.prepare(Statement(request.user))) {
                problem = query.lastError().text();
                db.rollback();
            } else {
                query.addBindValue(request.newPassword);
                if (!query.exec()) {
                    problem = query.lastError().text();
                    db.rollback();
                } else {
                    // A refused commit ends the attachment, its transaction with it.
                    QSqlError refused;
                    if (!JoiningTransaction::CommitConnection(
                            db, &refused, JoiningTransaction::AfterRefusal::Close))
                        problem = refused.text();
                }
            }
        }
        db.close();
    }
    // removeDatabase needs the QSqlDatabase and QSqlQuery objects of this name gone, which the
    // inner scope ensures.
    QSqlDatabase::removeDatabase(name);
    // A reason made of blanks alone would trim to an empty text and pass for success, so a fixed
    // wording takes its place.
    if (!problem.isEmpty() && problem.trimmed().isEmpty())
        problem = QStringLiteral("échec sans message");
    return problem.trimmed();
}

} // namespace tess
