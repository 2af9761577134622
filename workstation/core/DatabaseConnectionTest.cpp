/*
 * Tries a login under a connection name of its own and reports the outcome as a flag and a text,
 * preparing the Firebird environment before the driver is used.
 */
#include "workstation/core/DatabaseConnectionTest.h"

#include "common/firebird/DatabaseAttachment.h"
#include "common/firebird/FirebirdEnvironment.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

namespace tess {

DatabaseConnectionTest::Result DatabaseConnectionTest::Run(const QString& databaseString,
                                                           const QString& user,
                                                           const QString& password) {
    FirebirdEnvironment::Prepare();
    Result result;
    // addDatabase replaces a connection of the same name, so a fresh UUID keeps the others
    // untouched.
    const QString name = QStringLiteral("SQLConnectionTest-") + QUuid::createUuid().toString();
    {
        // The handle lives in this block so that it is gone before removeDatabase, which expects
        // no remaining user of the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(databaseString);
        db.setUserName(user);
        db.setPassword(password);
        QString refusal;
        result.ok = DatabaseAttachment::Open(db, refusal);
        // A refusal comes with its own text, so the driver's last error is read only without one.
        if (!refusal.isEmpty()) {
            result.driverMessage = refusal;
        } else if (!result.ok) {
            const QSqlError error = db.lastError();
            result.driverMessage =
                error.databaseText().isEmpty() ? error.text() : error.databaseText();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace tess
