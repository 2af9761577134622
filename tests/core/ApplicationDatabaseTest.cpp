#include "tests/core/ApplicationDatabaseTest.h"

#include "common/LanguageSettings.h"
#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/DataFolder.h"
#include "common/platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace tess::test {

namespace {

// Installed once per test program by the installation script, then copied for each test.
const QTemporaryDir& InstalledTemplate() {
    static QTemporaryDir dir;
    static bool installed = [] {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral(TESSALINE_SOURCE_DIR "/install/install-application-database.sh"),
             dir.path(), FirebirdEnvironment::Root()});
        process.waitForFinished(60000);
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }();
    EXPECT_TRUE(installed) << "the installation script failed";
    return dir;
}

} // namespace

void ApplicationDatabaseTest::SetUp() {
    const QTemporaryDir& installed = InstalledTemplate();
    ASSERT_TRUE(QFile::exists(installed.filePath("Tessaline.fdb")));
    QDir(DataFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(DataFolder()));
    ASSERT_TRUE(QFile::copy(installed.filePath("Tessaline.fdb"), DataFolder() + "Tessaline.fdb"));
    QFile::setPermissions(DataFolder() + "Tessaline.fdb", QFile::ReadOwner | QFile::WriteOwner);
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
