#include "tests/core/ApplicationDatabaseTest.h"

#include "common/LanguageSettings.h"
#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/DataFolder.h"
#include "common/platform/Registry.h"
#include "tests/support/DatabaseTemplates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

namespace tess::test {

namespace {

// Installed once per test program by the installation script, then copied for each test.
QString InstalledTemplate() {
    const QString script =
        QStringLiteral(TESSALINE_SOURCE_DIR "/install/install-application-database.sh");
    QString error;
    const QString path = DatabaseTemplates::Template(
        QStringLiteral("application"),
        [&script](const QString& folder, QString& failure) {
            QProcess process;
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(QStringLiteral("/bin/sh"), {script, folder, FirebirdEnvironment::Root()});
            process.waitForFinished(60000);
            if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
                failure = QString::fromLocal8Bit(process.readAll());
                return QString();
            }
            return folder + QStringLiteral("/Tessaline.fdb");
        },
        error, {script, QStringLiteral(TESSALINE_SOURCE_DIR "/install/Tessaline.sql")});
    EXPECT_FALSE(path.isEmpty()) << "the installation script failed: " << error.toStdString();
    return path;
}

} // namespace

void ApplicationDatabaseTest::SetUp() {
    const QString installed = InstalledTemplate();
    ASSERT_TRUE(QFile::exists(installed));
    QDir(DataFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(DataFolder()));
    QString error;
    ASSERT_TRUE(DatabaseTemplates::CopyTo(installed, DataFolder() + "Tessaline.fdb", error))
        << error.toStdString();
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
