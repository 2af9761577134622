#include "tests/sitedb/TempSiteDatabase.h"

#include "common/firebird/FirebirdEnvironment.h"
#include "workstation/sitedb/SiteDatabaseFiles.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace tess::test {

TempSiteDatabase::TempSiteDatabase() : dir_(QDir::tempPath() + "/tessaline-site-XXXXXX") {
    FirebirdEnvironment::Prepare();
    connection_ = NewConnection();
}

TempSiteDatabase::~TempSiteDatabase() {
    connection_ = QSqlDatabase();
    for (const QString& name : connectionNames_) {
        {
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
    const bool ok = SiteDatabaseFiles::CreateSiteDatabase(connection_, Location(), User, Password,
                                                          languageOffset, fileName_, settings);
    if (!ok)
        lastError_ = connection_.lastError().text();
    return ok;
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
