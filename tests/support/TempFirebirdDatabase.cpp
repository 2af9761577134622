/*
 * Gives a test a Firebird database file in a temporary folder of its own, and the connections to
 * it. The file is copied from a shared empty template, which `FirebirdAdmin` creates when the
 * template is built. The connections opened here are remembered by name, and the destructor closes
 * and removes them. Failures leave their text in `error_`.
 */
#include "tests/support/TempFirebirdDatabase.h"

#include "common/firebird/FirebirdAdmin.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "tests/support/DatabaseTemplates.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace tess::test {

TempFirebirdDatabase::TempFirebirdDatabase(const QString& fileName, bool create)
    : dir_(QDir::tempPath() + "/tessaline-db-XXXXXX"), fileName_(fileName) {
    FirebirdEnvironment::Prepare();
    if (!create)
        return;
    // Every empty database is alike: one is created per test program, then copied.
    const QString empty = DatabaseTemplates::Template(
        QStringLiteral("empty"),
        [](const QString& folder, QString& error) {
            const QString path = folder + QStringLiteral("/EMPTY.FDB");
            const auto result = FirebirdAdmin::CreateDatabase(path, User, Password);
            error = result.message;
            return result.ok ? path : QString();
        },
        error_);
    // The copy is tried only when there is a template, so the error of a failed creation is not
    // overwritten.
    created_ = !empty.isEmpty() && DatabaseTemplates::CopyTo(empty, Path(), error_);
}

TempFirebirdDatabase::~TempFirebirdDatabase() {
    for (const QString& name : connections_) {
        {
            // The inner block ends the handle's life before removeDatabase, which warns of a
            // connection still in use otherwise. `false` keeps the lookup from opening a closed
            // connection.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

QString TempFirebirdDatabase::Path() const {
    return dir_.filePath(fileName_);
}

QSqlDatabase TempFirebirdDatabase::Open(const QString& connectionName) {
    const QString name = connectionName.isEmpty()
                             ? QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::Id128)
                             : connectionName;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
    db.setDatabaseName(Path());
    db.setUserName(User);
    db.setPassword(Password);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=ISO8859_1"));
    if (!db.open())
        error_ = db.lastError().text();
    // The name is noted even when opening failed, because addDatabase has registered it already.
    // The caller gets the closed connection back and has to check it.
    connections_ << name;
    return db;
}

bool TempFirebirdDatabase::Execute(const QStringList& statements, const QString& connectionName) {
    // Without a name each call opens a connection of its own; a name must be that of a connection
    // already added.
    QSqlDatabase db = connectionName.isEmpty() ? Open() : QSqlDatabase::database(connectionName);
    for (const QString& sql : statements) {
        QSqlQuery query(db);
        if (!query.exec(sql)) {
            error_ = query.lastError().text();
            return false;
        }
        db.commit();
    }
    return true;
}

} // namespace tess::test
