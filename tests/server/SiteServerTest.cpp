// A site's whole life on the test's Firebird server, through the machine's "host/port:" prefix:
// created, opened, upgraded, exported and imported with gbak, dropped; and a drop that the
// server refuses or cannot serve, as the operator reads it. The site's life as SYSDBA and as the
// suite's own user of the installed set-up, who owns the sites it creates and restores.
#include "common/DatabaseMachineSettings.h"
#include "common/RegistryHelpers.h"
#include "common/TextHelpers.h"
#include "common/firebird/QueryRows.h"
#include "common/platform/DataFolder.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/Registry.h"
#include "common/texts/MessageTable.h"
#include "tests/server/ServerWorkstationTest.h"
#include "tests/support/FirebirdStandIn.h"
#include "tests/support/ForeignAccount.h"
#include "tests/support/HoldingRelay.h"
#include "workstation/core/Session.h"
#include "workstation/core/SiteDefinition.h"
#include "workstation/core/SiteLifeCycle.h"
#include "workstation/core/WorkstationOutage.h"
#include "workstation/sitedb/SiteDatabaseFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>

namespace tess::test {
namespace {

class SiteServerTest : public ServerWorkstationTest {
protected:
    void SetUp() override {
        ServerWorkstationTest::SetUp();
        if (WithSuiteUser())
            ASSERT_NO_FATAL_FAILURE(UseSuiteUser());
        Connect();
    }
    virtual bool WithSuiteUser() const { return false; }

    // The database's owner, as the server tells it.
    static QString Owner(QSqlDatabase& db) {
        QSqlQuery query(db);
        return query.exec("select trim(MON$OWNER) from MON$DATABASE") && query.next()
                   ? query.value(0).toString()
                   : query.lastError().text();
    }

    // A connection of the test's own through the server, as another workstation would hold.
    QSqlDatabase OtherWorkstation(const QString& file) {
        QSqlDatabase db = TdmSite::AddSiteConnection(QStringLiteral("other workstation"));
        db.setDatabaseName(ThroughServer(file));
        db.setUserName(user_);
        db.setPassword(password_);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    }
    void CloseOtherWorkstation() {
        QSqlDatabase::database(QStringLiteral("other workstation"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("other workstation"));
    }
    bool HasQuorvaneKeyColumn(QSqlDatabase& db) {
        QSqlQuery query(db);
        return query.exec("select count(*) from RDB$RELATION_FIELDS where "
                          "RDB$RELATION_NAME = 'CONNEXION' and RDB$FIELD_NAME = 'CLE_QUORVANE'") &&
               query.next() && query.value(0).toInt() == 1;
    }
    qint32 IdentifierId(const QString& number) {
        qint32 id = 0;
        EXPECT_TRUE(site_->FindIdentifier(number, 1, id));
        return id;
    }
};

// A site opened through a server whose engine takes 6 s to start (the suite's instance on a busy
// computer, past the 4 s given to a server that does not answer) opens; an opening that fails
// says why, in the words the operator reads and in the log.
TEST_F(SiteServerTest, ASiteOpeningWaitsForAnEngineSlowToStartAndOneThatFailsSaysWhy) {
    const QString file = MakeSite(QStringLiteral("Lent"));
    auto relay = std::make_unique<HoldingRelay>(Server().Port());
    ASSERT_TRUE(relay->Start());
    relay->PassLate(6000);
    const QString prefix = relay->Prefix();
    ASSERT_TRUE(DatabaseMachineSettings::Write(prefix, user_, password_));
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(site_->OpenSite(file), 1) << opener_->LastOpenFailure().toStdString();
    EXPECT_GE(took.elapsed(), 5500);
    EXPECT_TRUE(site_->ConnexionSite().databaseName().startsWith(prefix));
    site_->CloseSite();

    // Nothing on the relay's port any more: refused at once.
    relay.reset();
    QString message;
    try {
        SiteDefinition definition(QStringLiteral("Lent"), file, *opener_);
    } catch (const TessalineError& error) {
        message = error.Message();
    }
    const QString words = MessageTable::Textes(53) + QStringLiteral(" (%1) : ").arg(file);
    ASSERT_TRUE(message.startsWith(words)) << message.toStdString();
    EXPECT_GT(message.size(), words.size() + 10) << message.toStdString();
    QFile log(DataFolder() + QStringLiteral("Tessaline.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(message)) << message.toStdString();
    UseServer(password_);
}

// The programs' user: SYSDBA, or the suite's own of the installed set-up.
class SiteOwnerTest : public SiteServerTest, public ::testing::WithParamInterface<bool> {
protected:
    bool WithSuiteUser() const override { return GetParam(); }
};

TEST_P(SiteOwnerTest, ASiteIsCreatedOpenedUpgradedAndDroppedThroughTheServer) {
    QString file;
    ASSERT_TRUE(site_->CreateSiteDatabase(file));
    EXPECT_TRUE(QFile::exists(DataFolder() + file));
    EXPECT_EQ(site_->ConnexionSite().databaseName(), ThroughServer(file));
    EXPECT_EQ(Owner(site_->ConnexionSite()), user_);
    ASSERT_EQ(site_->InsertSiteRecord("Sur le serveur", QDateTime::currentDateTime()), 1);
    site_->CloseSite();

    // A database of an earlier program: the upgrade on open brings the missing column back.
    {
        QSqlDatabase other = OtherWorkstation(file);
        QSqlQuery query(other);
        ASSERT_TRUE(query.exec("ALTER TABLE CONNEXION DROP CLE_QUORVANE"))
            << query.lastError().text().toStdString();
        ASSERT_FALSE(HasQuorvaneKeyColumn(other));
    }
    CloseOtherWorkstation();
    ASSERT_EQ(site_->OpenSite(file), 1);
    EXPECT_TRUE(HasQuorvaneKeyColumn(site_->ConnexionSite()));
    EXPECT_TRUE(site_->IBDatabase1().isOpen());
    QString name;
    QDateTime creation;
    ASSERT_EQ(site_->ReadSiteRecord(name, creation), 1);
    EXPECT_EQ(name, "Sur le serveur");
    qint32 sector = 0;
    EXPECT_EQ(site_->CreateSector(sector), 0);
    EXPECT_GT(sector, 0);

    int connected = 0;
    EXPECT_EQ(site_->DropSiteDatabase(file, connected), 1);
    EXPECT_EQ(connected, 1);
    EXPECT_FALSE(QFile::exists(DataFolder() + file));
    EXPECT_FALSE(site_->IsSiteOpen());
}

// gbak reaches the server with the credentials in its environment; the archive comes back as
// a new site file with the same rows, known by the site's name and creation time.
TEST_P(SiteOwnerTest, ASiteIsExportedAndImportedWithGbakThroughTheServer) {
    const QString file = MakeSite("Archivé");
    Show();
    home_->LifeCycle().OpenSelectedSite("Archivé", file);
    ASSERT_NE(app_->CurrentSession()->GetSiteDefinition(), nullptr);
    const QString archive = archiveFolder_.filePath("site.arc");
    sink_.Clear();

    ASSERT_TRUE(archives_->ExportSiteTo(archive)) << sink_.Texts().join('|').toStdString();
    EXPECT_GT(QFileInfo(archive).size(), 0);
    EXPECT_TRUE(site_->IsSiteOpen());
    home_->CloseSite();

    dialogs_.choice = ImportWarningChoice::AddAsAnotherSite;
    sink_.Clear();
    ASSERT_EQ(archives_->ImportSiteFrom(archive), SiteArchives::ImportOutcome::Added)
        << sink_.Texts().join('|').toStdString();
    QSqlQuery listed(app_->cnxApplication());
    ASSERT_TRUE(listed.exec("select BASE from SITES where SITE = 'Archivé' order by ID_SITE"));
    QStringList bases;
    EXPECT_TRUE(QueryRows::Read(listed, [&] { bases << listed.value(0).toString(); }))
        << QueryRows::Error(listed).toStdString();
    ASSERT_EQ(bases.size(), 2);
    EXPECT_EQ(bases.first(), file);
    const QString restored = bases.last();
    EXPECT_TRUE(QFile::exists(DataFolder() + restored));

    ASSERT_EQ(site_->OpenSite(restored), 1);
    EXPECT_EQ(site_->ConnexionSite().databaseName(), ThroughServer(restored));
    EXPECT_EQ(Owner(site_->ConnexionSite()), user_);
    EXPECT_GT(IdentifierId("12345678"), 0);
    QString name;
    QDateTime creation;
    ASSERT_EQ(site_->ReadSiteRecord(name, creation), 1);
    EXPECT_EQ(name, "Archivé");
    EXPECT_EQ(creation, creation_);
    site_->CloseSite();
}

// A `gbak` whose own connection leads to another account's listener on the IPv6 side of the
// server's port (the port's 127.0.0.1 side, which the gate looks at before the start, is the
// server's) is stopped while it runs: the export fails with the gate's line naming the holder,
// no archive is left, and the site is open again on the real server.
TEST_F(SiteServerTest, AGbakConnectedToAnotherAccountIsStoppedAndTheHolderNamed) {
    if (!ForeignAccount::CanSwitch())
        GTEST_SKIP() << "needs root, to run a stand-in as nobody";
    const quint16 port = Server().Port();
    FirebirdStandIn standIn(port, FirebirdStandIn::Mode::Accept, true, 120000);
    ASSERT_TRUE(standIn.WaitListening());
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    const QString gbak = tools.filePath(QStringLiteral("gbak"));
    {
        QFile file(gbak);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/bash\nexec 3<>/dev/tcp/::1/%1 || exit 3\n"
                                  "read -r -u 3 answer\nfor last; do :; done\n"
                                  "echo written > \"$last\"\nexit 0\n")
                       .arg(port)
                       .toUtf8());
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, SiteArchives::ToolsRegistryKey,
                                     SiteArchives::GbakValueName, gbak));
    const QString file = MakeSite("Gardé du faux");
    Show();
    home_->LifeCycle().OpenSelectedSite("Gardé du faux", file);
    ASSERT_NE(app_->CurrentSession()->GetSiteDefinition(), nullptr);
    const QString archive = archiveFolder_.filePath("faux.arc");
    sink_.Clear();

    EXPECT_FALSE(archives_->ExportSiteTo(archive));
    const QString shown = sink_.Texts().join('|');
    EXPECT_TRUE(shown.contains(MessageTable::Textes(SiteArchives::TextExportFailed)))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Serveur Firebird 127.0.0.1/%1 tenu par le compte "
                                              "nobody (65534)")
                                   .arg(port)))
        << shown.toStdString();
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_TRUE(site_->IsSiteOpen());
}

// A drop the server refuses (the machine's password no longer matches) keeps the site and
// says why with lstTextes 55 and the driver's own text. With the server stopped the home
// window's refresh, which needs Tessaline.fdb on the same server, fails before any drop: the
// operator reads the driver's text through the program's error box and the site stays.
TEST_F(SiteServerTest, ADropRefusedOrUnservedKeepsTheSiteAndShowsTheDriversText) {
    struct Case {
        const char* what;
        bool stopServer;
        QString shownStart;
        QStringList driverTexts; // one of them
    };
    const Case cases[] = {
        {"wrong password",
         false,
         MessageTable::Textes(55) + "\n",
         {QStringLiteral("Your user name and password are not defined")}},
        {"server stopped",
         true,
         QString(),
         {QStringLiteral("Error writing data to the connection"),
          QStringLiteral("Unable to complete network request to host")}},
    };
    const QString file = MakeSite("Gardé");
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!Server().IsRunning())
            ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
        UseServer(password_);
        home_->LifeCycle().OpenSelectedSite("Gardé", file);
        ASSERT_NE(app_->CurrentSession()->GetSiteDefinition(), nullptr);
        if (c.stopServer)
            Server().Stop();
        else
            UseServer(QStringLiteral("not-the-password"));
        sink_.Clear();

        QStringList shown;
        try {
            home_->LifeCycle().DeleteSiteRecord();
            shown = sink_.Texts();
        } catch (const std::exception& e) {
            // What the application's handler shows for an exception that leaves an event.
            shown << ExceptionMessages(e);
        }

        // The server gone, the operator is also told once that it does not answer.
        if (c.stopServer)
            shown.removeAll(WorkstationOutage::Text());
        ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
        EXPECT_TRUE(shown.first().startsWith(c.shownStart)) << shown.first().toStdString();
        EXPECT_TRUE(std::any_of(c.driverTexts.begin(), c.driverTexts.end(),
                                [&](const QString& text) { return shown.first().contains(text); }))
            << shown.first().toStdString();
        EXPECT_FALSE(shown.first().contains(QStringLiteral("not-the-password")));
        EXPECT_TRUE(QFile::exists(DataFolder() + file));
    }
    ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
    UseServer(password_);
    QString error;
    ASSERT_EQ(app_->ConnectApplicationDatabase(error), 0) << error.toStdString();
    EXPECT_EQ(Count("select count(*) from SITES where SITE = 'Gardé'"), 1);
    EXPECT_EQ(site_->OpenSite(file), 1);
    site_->CloseSite();
}

// The installed set-up's service user (machine setting `DatabaseServiceUser`): the workstation,
// as the sites' owner, gives it its rights on a site it creates, and on a site made before the
// setting named it when it opens that site (a restored archive is opened so too). The service's
// user then reads and writes every table and takes every sequence's values through its own
// connection, and holds no right beyond those.
class SiteServiceUserTest : public SiteServerTest {
protected:
    bool WithSuiteUser() const override { return true; }

    static constexpr const char* ServiceUser = "TESSALINE_SERVICE";

    // What the service's user lacks on the site, or cannot do through its own connection; empty
    // when it has it all.
    QStringList Lacking(const QString& file, const QString& servicePassword) {
        QStringList lacking;
        {
            QSqlDatabase db = TdmSite::AddSiteConnection(QStringLiteral("service user"));
            db.setDatabaseName(ThroughServer(file));
            db.setUserName(QString::fromLatin1(ServiceUser));
            db.setPassword(servicePassword);
            if (!db.open())
                return {db.lastError().text()};
            QSqlQuery names(db);
            QStringList tables;
            QStringList sequences;
            names.exec("select trim(RDB$RELATION_NAME) from RDB$RELATIONS where "
                       "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null");
            EXPECT_TRUE(QueryRows::Read(names, [&] { tables << names.value(0).toString(); }))
                << QueryRows::Error(names).toStdString();
            names.exec("select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS where "
                       "coalesce(RDB$SYSTEM_FLAG, 0) = 0");
            EXPECT_TRUE(QueryRows::Read(names, [&] { sequences << names.value(0).toString(); }))
                << QueryRows::Error(names).toStdString();
            if (tables.isEmpty())
                lacking << QStringLiteral("no table seen");
            for (const QString& table : tables)
                for (const QString& statement :
                     {QStringLiteral("select count(*) from \"%1\""),
                      QStringLiteral("delete from \"%1\" where 1 = 0")}) {
                    QSqlQuery query(db);
                    if (!query.exec(statement.arg(table)))
                        lacking << statement.arg(table) + ": " + query.lastError().text();
                }
            for (const QString& sequence : sequences) {
                QSqlQuery query(db);
                if (!query.exec(
                        QStringLiteral("select gen_id(\"%1\", 0) from RDB$DATABASE").arg(sequence)))
                    lacking << sequence + ": " + query.lastError().text();
            }
            QSqlQuery privileges(db);
            privileges.exec(QStringLiteral(
                "select count(*) from RDB$USER_PRIVILEGES where RDB$USER = 'TESSALINE_SERVICE' "
                "and RDB$PRIVILEGE not in ('S', 'I', 'U', 'D', 'G', 'X')"));
            if (!privileges.next() || privileges.value(0).toInt() != 0)
                lacking << QStringLiteral("rights beyond rows, sequences and procedures");
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("service user"));
        return lacking;
    }
};

TEST_F(SiteServiceUserTest, TheWorkstationGivesTheServicesUserItsRightsOnTheSitesItMakesAndOpens) {
    const QString servicePassword =
        QStringLiteral("Service-%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(Server().AddSuiteUser(QString::fromLatin1(ServiceUser), servicePassword))
        << Server().Error().toStdString();
    // Made before the machine settings named the service's user: it has no right there yet.
    QString before;
    ASSERT_TRUE(site_->CreateSiteDatabase(before));
    site_->CloseSite();
    EXPECT_FALSE(Lacking(before, servicePassword).isEmpty());

    ASSERT_TRUE(DatabaseMachineSettings::WriteServiceUser(QString::fromLatin1(ServiceUser)));
    QString made;
    ASSERT_TRUE(site_->CreateSiteDatabase(made));
    site_->CloseSite();
    EXPECT_EQ(Lacking(made, servicePassword), QStringList());

    ASSERT_EQ(site_->OpenSite(before), 1);
    site_->CloseSite();
    EXPECT_EQ(Lacking(before, servicePassword), QStringList());
    ASSERT_TRUE(DatabaseMachineSettings::WriteServiceUser(QString()));
}

// The installed instance keeps its databases in a folder of its own, which the installer names
// in the machine settings (`DatabaseFolder`): the application database is opened there, a site
// is created, archived and restored there, and the data folder (settings, logs) holds none.
class SiteInstanceFolderTest : public SiteServerTest {
protected:
    void SetUp() override {
        ServerWorkstationTest::SetUp();
        if (HasFatalFailure())
            return;
        databases_ = QDir::cleanPath(DataFolder() + QStringLiteral("/../instance-databases")) +
                     QLatin1Char('/');
        QDir(databases_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(databases_));
        ASSERT_TRUE(QFile::rename(DataFolder() + "Tessaline.fdb", databases_ + "Tessaline.fdb"));
        ASSERT_TRUE(DatabaseMachineSettings::WriteDatabaseFolder(databases_));
    }
    void TearDown() override {
        SiteServerTest::TearDown();
        Registry::DeleteKey(Registry::Root::Machine, DatabaseRegistryKey);
        QDir(databases_).removeRecursively();
    }
    QStringList DatabasesIn(const QString& folder) const {
        return QDir(folder).entryList({"*.fdb", "*.FDB"}, QDir::Files | QDir::Hidden);
    }
    QString databases_;
};

TEST_F(SiteInstanceFolderTest, EveryDatabaseIsNamedInTheInstancesFolderNeverInTheDataFolder) {
    Connect();
    ASSERT_TRUE(app_->IsConnected());
    EXPECT_EQ(app_->cnxApplication().databaseName(),
              Server().Prefix() + databases_ + "Tessaline.fdb");

    const QString file = MakeSite("Dans le dossier de l'instance");
    EXPECT_TRUE(QFile::exists(databases_ + file));
    Show();
    home_->LifeCycle().OpenSelectedSite("Dans le dossier de l'instance", file);
    ASSERT_NE(app_->CurrentSession()->GetSiteDefinition(), nullptr);
    EXPECT_EQ(site_->ConnexionSite().databaseName(), Server().Prefix() + databases_ + file);
    const QString archive = archiveFolder_.filePath("site.arc");
    ASSERT_TRUE(archives_->ExportSiteTo(archive)) << sink_.Texts().join('|').toStdString();
    home_->CloseSite();
    dialogs_.choice = ImportWarningChoice::AddAsAnotherSite;
    ASSERT_EQ(archives_->ImportSiteFrom(archive), SiteArchives::ImportOutcome::Added)
        << sink_.Texts().join('|').toStdString();

    EXPECT_EQ(DatabasesIn(databases_).size(), 3) << DatabasesIn(databases_).join(' ').toStdString();
    EXPECT_EQ(DatabasesIn(DataFolder()), QStringList());
    // The site the workstation hands to the service is named by its file alone, as before.
    QSqlQuery listed(app_->cnxApplication());
    ASSERT_TRUE(listed.exec("select BASE from SITES order by ID_SITE"));
    EXPECT_TRUE(QueryRows::Read(listed, [&] {
        EXPECT_TRUE(SiteDatabaseFiles::IsValidSiteFileName(listed.value(0).toString()));
    })) << QueryRows::Error(listed).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Users, SiteOwnerTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SuiteUser" : "Sysdba"; });

} // namespace
} // namespace tess::test
