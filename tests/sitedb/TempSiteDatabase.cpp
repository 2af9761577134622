/*
 * Gives each test a site database of its own without running the schema script each time. `Create`
 * asks `SiteTemplate` for a template file, draws a free name in the temporary folder, copies the
 * template there and opens `connection_` on the copy. `Scalar` and `Exec` then go through `Run` on
 * that connection, so they need a successful `Create` first. `lastError_` is shared by these
 * steps, and every connection made by `NewConnection` is recorded by name so that the destructor
 * can close it.
 */
#include "tests/sitedb/TempSiteDatabase.h"

#include "common/firebird/FirebirdEnvironment.h"
#include "tests/support/DatabaseTemplates.h"
#include "workstation/sitedb/SiteDatabaseFiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace tess::test {

namespace {

// The template of a new site database for one language and one set of schema settings, made by
// the workstation's own creation (free name, file, whole script).
QString SiteTemplate(int languageOffset, const SiteSchemaSettings& settings, QString& error) {
    // The kind is the key of the template, so it holds every input that shapes the schema. The
    // \x1f between fields keeps "ab" + "c" apart from "a" + "bc". The four strings go in with one
    // `arg` call, so a "%5" inside a setting is not replaced in turn.
    const QString kind = QStringLiteral("site\x1f%1\x1f%2\x1f%3\x1f%4\x1f%5")
                             .arg(languageOffset)
                             .arg(settings.controllerKey, settings.remoteAccessCode,
                                  settings.userCode, settings.commandKey);
    return DatabaseTemplates::Template(
        kind,
        [&](const QString& folder, QString& failure) {
            const QString name = "site-template-" + QUuid::createUuid().toString(QUuid::Id128);
            QString path;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
                db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=ISO8859_1"));
                QString fileName;
                if (SiteDatabaseFiles::CreateSiteDatabase(db, folder + '/', TempSiteDatabase::User,
                                                          TempSiteDatabase::Password,
                                                          languageOffset, fileName, settings))
                    path = SiteDatabaseFiles::SitePath(folder + '/', fileName);
                else
                    failure = db.lastError().text();
                db.close();
            }
            // Qt wants no `QSqlDatabase` handle left when a connection is removed, hence the inner
            // block that ends `db` first. `path` is still empty here when the creation failed.
            QSqlDatabase::removeDatabase(name);
            return path;
        },
        error);
}

} // namespace

TempSiteDatabase::TempSiteDatabase() : dir_(QDir::tempPath() + "/tessaline-site-XXXXXX") {
    FirebirdEnvironment::Prepare();
    connection_ = NewConnection();
}

TempSiteDatabase::~TempSiteDatabase() {
    // Lets go of the member's handle before the loop removes its connection by name. `dir_` is
    // declared first and so destroyed last, which deletes the folder only after the connections
    // are closed.
    connection_ = QSqlDatabase();
    for (const QString& name : connectionNames_) {
        {
            // The `false` keeps Qt from opening a closed connection just to look it up.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

QSqlDatabase TempSiteDatabase::NewConnection() {
    const QString name = "site-" + QUuid::createUuid().toString(QUuid::Id128);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=ISO8859_1"));
    connectionNames_ << name;
    return db;
}

bool TempSiteDatabase::Create(int languageOffset, const SiteSchemaSettings& settings) {
    // A second `Create` on the same object reuses this connection, and a new database name only
    // takes effect at the next open.
    if (connection_.isOpen())
        connection_.close();
    const QString source = SiteTemplate(languageOffset, settings, lastError_);
    if (source.isEmpty())
        return false;
    // A free name drawn as the creation draws it, so that names vary between tests as they do
    // between sites.
    const SiteDatabaseFiles::AttachProbe absent = [](const QString& candidate) {
        // Nothing is attached here: an existing file is reported as a successful attach and an
        // absent one as `FileMissing`.
        FirebirdAdmin::Result result;
        result.ok = QFile::exists(candidate);
        result.failure =
            result.ok ? FirebirdAdmin::Failure::None : FirebirdAdmin::Failure::FileMissing;
        return result;
    };
    QString path;
    if (!SiteDatabaseFiles::DrawNewSiteFileName(Location(), absent, path,
                                                *QRandomGenerator::global())) {
        lastError_ = QStringLiteral("no free site file name in ") + Location();
        return false;
    }
    // Leaves the bare file name, as `Location()` ends with the separator. It is set before the
    // copy, so `FileName()` can name a file that a failed copy never made.
    fileName_ = path.mid(Location().size());
    if (!DatabaseTemplates::CopyTo(source, path, lastError_))
        return false;
    connection_.setDatabaseName(path);
    connection_.setUserName(User);
    connection_.setPassword(Password);
    if (!connection_.open()) {
        lastError_ = connection_.lastError().text();
        return false;
    }
    return true;
}

QVariant TempSiteDatabase::Scalar(const QString& sql, const QVariantList& values) {
    QSqlQuery query(connection_);
    if (!Run(query, sql, values))
        return {};
    return query.next() ? query.value(0) : QVariant();
}

bool TempSiteDatabase::Exec(const QString& sql, const QVariantList& values) {
    QSqlQuery query(connection_);
    return Run(query, sql, values);
}

bool TempSiteDatabase::Run(QSqlQuery& query, const QString& sql, const QVariantList& values) {
    // Values bind by position, the first to the first "?". A success leaves `lastError_` as it
    // was, so its text counts only after a false result.
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        lastError_ = query.lastError().text();
        return false;
    }
    return true;
}

} // namespace tess::test
