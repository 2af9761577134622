/*
 * Prepares a fresh application database and its registry settings for a module under test, and
 * offers helpers that run SQL on the module's own connection. SetUp creates app_ but does not
 * connect: Connect, or the code under test, has to open the connection before the SQL and Add
 * helpers can work. A fatal assertion inside a helper returns from that helper only, so the
 * calling test carries on after the failure is recorded.
 */
#include "tests/core/ApplicationDatabaseTest.h"

#include "common/LanguageSettings.h"
#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/platform/DataFolder.h"
#include "common/platform/Registry.h"
#include "tests/support/ApplicationDatabaseTemplate.h"
#include "tests/support/DatabaseTemplates.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace tess::test {

void ApplicationDatabaseTest::SetUp() {
    QString failure;
    const QString installed = ApplicationDatabaseTemplate(failure);
    // Not fatal, so the script's own error text is recorded; the file check after it is what stops
    // the set-up.
    EXPECT_FALSE(installed.isEmpty())
        << "the installation script failed: " << failure.toStdString();
    ASSERT_TRUE(QFile::exists(installed));
    QDir(DataFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(DataFolder()));
    QString error;
    ASSERT_TRUE(DatabaseTemplates::CopyTo(installed, DataFolder() + "Tessaline.fdb", error))
        << error.toStdString();
    // Both keys are deleted first, so a language or database setting left by an earlier test
    // cannot reach this one.
    Registry::DeleteKey(Registry::Root::Machine, DatabaseRegistryKey);
    Registry::DeleteKey(Registry::Root::User, LanguageSettings::RegistryKey);
    QString password = QStringLiteral("masterkey");
    PasswordCipher().EncryptPassword(password);
    Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey, "DatabaseUser", "SYSDBA");
    Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey, "DatabasePass", password);
    app_ = std::make_unique<TdmApplication>(sink_);
    app_->SetProgramPath(QString::fromLatin1(ProgramPath));
}

void ApplicationDatabaseTest::TearDown() {
    app_.reset();
}

void ApplicationDatabaseTest::Connect(const QString& languageCode) {
    // An empty code leaves the value absent, since SetUp deleted the key. The value is named after
    // ProgramPath, the same path app_ was given.
    if (!languageCode.isEmpty())
        Registry::WriteValue(Registry::Root::User, LanguageSettings::RegistryKey,
                             QString::fromLatin1(ProgramPath), languageCode);
    QString error;
    ASSERT_EQ(app_->ConnectApplicationDatabase(error), 0) << error.toStdString();
}

void ApplicationDatabaseTest::Sql(const QStringList& statements) {
    for (const QString& sql : statements) {
        QSqlQuery query(app_->cnxApplication());
        ASSERT_TRUE(query.exec(sql))
            << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }
}

qint64 ApplicationDatabaseTest::Count(const QString& sql) {
    QSqlQuery query(app_->cnxApplication());
    // A failed query and an empty result both give -1, while a NULL in the first column reads as
    // 0.
    if (!query.exec(sql) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

void ApplicationDatabaseTest::Exec(const QString& sql, const QVariantList& values) {
    QSqlQuery query(app_->cnxApplication());
    ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
    for (const QVariant& value : values)
        query.addBindValue(value);
    ASSERT_TRUE(query.exec()) << sql.toStdString() << ": "
                              << query.lastError().text().toStdString();
}

void ApplicationDatabaseTest::AddOperator(qint32 id, const QString& name, qint32 groupe,
                                          const QVariant& linkedSite) {
    // An invalid linkedSite is bound as a null integer, so OPR_SITE is stored as NULL.
    Exec("insert into T_OPERATEURS_OPR (OPR_ID, OPR_NOM, OPR_GROUPE, OPR_CODE, SECTEURS, "
         "OPR_SITE) values (?, ?, ?, ?, ?, ?)",
         {id, name, groupe, QStringLiteral("42"), -1,
          linkedSite.isValid() ? linkedSite : QVariant(QMetaType::fromType<int>())});
}

qint32 ApplicationDatabaseTest::AddSite(const QString& name, const QString& base) {
    QDateTime stamp;
    EXPECT_TRUE(app_->AddSite(name, base, stamp));
    QString file;
    return app_->FindSite(file, name, stamp);
}

} // namespace tess::test
