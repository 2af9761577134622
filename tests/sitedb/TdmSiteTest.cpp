// The site database module on real site databases: the open and close rules, the names it
// refuses, the SITES row, the event sound, and the connection parameters it hands on.
#include "workstation/sitedb/TdmSite.h"
#include "common/VersionInfo.h"
#include "common/firebird/FirebirdAdmin.h"
#include "common/texts/MessageTable.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "tests/support/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>

namespace tess::test {
namespace {

const QDateTime Stamp(QDate(2019, 6, 3), QTime(14, 25, 7));

// The SITE of the database a connection is attached to, or "" when it cannot be read.
QString SiteNameOf(const QSqlDatabase& db) {
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT SITE FROM SITES")) && q.next() ? q.value(0).toString()
                                                                        : QString();
}

class TdmSiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        settings_ = {dir_.path() + '/', TempSiteDatabase::User, TempSiteDatabase::Password, 0};
        site_ =
            std::make_unique<TdmSite>([this] { return settings_; }, SiteSchemaSettings::Defaults());
    }

    // A new site database of the folder with its SITES row, as the site wizard leaves it.
    QString NewSite(const QString& name) {
        QString fileName;
        EXPECT_TRUE(site_->CreateSiteDatabase(fileName));
        EXPECT_EQ(site_->InsertSiteRecord(name, Stamp), 1);
        site_->CloseSite();
        return fileName;
    }

    void ExpectNoSiteOpen() {
        EXPECT_FALSE(site_->IsSiteOpen());
        EXPECT_FALSE(site_->ConnexionSite().isOpen());
        EXPECT_FALSE(site_->IBDatabase1().isOpen());
    }

    QTemporaryDir dir_{QDir::tempPath() + "/tessaline-dmsite-XXXXXX"};
    SiteConnectionSettings settings_;
    std::unique_ptr<TdmSite> site_;
};

TEST_F(TdmSiteTest, OpenAttachesBothConnectionsToTheNamedSite) {
    const QString file = NewSite("Entrepôt Nord");

    ASSERT_EQ(site_->OpenSite(file), 1);

    EXPECT_TRUE(site_->IsSiteOpen());
    EXPECT_EQ(SiteNameOf(site_->ConnexionSite()), "Entrepôt Nord");
    EXPECT_EQ(SiteNameOf(site_->IBDatabase1()), "Entrepôt Nord");
    ASSERT_TRUE(site_->querySite().exec("SELECT COUNT(*) FROM SECTEURS"));
    ASSERT_TRUE(site_->querySite().next());
    EXPECT_EQ(site_->querySite().value(0).toInt(), 1);
}

TEST_F(TdmSiteTest, OpeningAnotherSiteClosesTheFirstBeforeAnythingElse) {
    const QString first = NewSite("Premier");
    const QString second = NewSite("Second");
    ASSERT_EQ(site_->OpenSite(first), 1);

    ASSERT_EQ(site_->OpenSite(second), 1);
    EXPECT_EQ(SiteNameOf(site_->ConnexionSite()), "Second");
    EXPECT_EQ(SiteNameOf(site_->IBDatabase1()), "Second");

    // When the next one cannot be opened, none stays open.
    EXPECT_EQ(site_->OpenSite("S65534.FDB"), 0);
    ExpectNoSiteOpen();
    EXPECT_EQ(site_->OpenSite(first), 1);
}

TEST_F(TdmSiteTest, CloseAlwaysSucceedsEvenTwice) {
    EXPECT_EQ(site_->CloseSite(), 1); // nothing open yet
    ASSERT_EQ(site_->OpenSite(NewSite("Site")), 1);
    EXPECT_EQ(site_->CloseSite(), 1);
    ExpectNoSiteOpen();
    EXPECT_EQ(site_->CloseSite(), 1);
    ExpectNoSiteOpen();
}

TEST_F(TdmSiteTest, FilesThatAreNoDatabaseAreNotOpened) {
    // The embedded engine does not check passwords, so a refused attachment is shown with a
    // missing file and with a file that is not a database.
    const QString open = NewSite("Ouvert");
    QFile junk(dir_.filePath("S777.FDB"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(16384, 'x'));
    junk.close();

    for (const char* name : {"S12345.FDB", "S777.FDB"}) {
        ASSERT_EQ(site_->OpenSite(open), 1);
        EXPECT_EQ(site_->OpenSite(name), 0) << name;
        ExpectNoSiteOpen();
    }
    EXPECT_FALSE(QFile::exists(dir_.filePath("S12345.FDB"))); // not created by the attempt
}

TEST_F(TdmSiteTest, NamesThatAreNotBareSiteFileNamesAreRefused) {
    // Each crafted name leads to a real, valid site database: only the name check keeps the
    // module out of it.
    const QString source = NewSite("Ailleurs");
    QTemporaryDir other(QDir::tempPath() + "/tessaline-dmsite-other-XXXXXX");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("sub"));
    const QString sourcePath = dir_.filePath(source);
    ASSERT_TRUE(QFile::copy(sourcePath, dir_.filePath("Tessaline.fdb")));
    ASSERT_TRUE(QFile::copy(sourcePath, dir_.filePath("sub/S7.FDB")));
    ASSERT_TRUE(QFile::copy(sourcePath, other.filePath("S8.FDB")));
    ASSERT_TRUE(QFile::copy(sourcePath, dir_.filePath("S9.FDB.old")));

    const QStringList crafted = {
        "Tessaline.fdb",          "sub/S7.FDB", "../" + QDir(other.path()).dirName() + "/S8.FDB",
        other.filePath("S8.FDB"), "S9.FDB.old", ""};
    for (const QString& name : crafted) {
        ASSERT_EQ(site_->OpenSite(source), 1);
        EXPECT_EQ(site_->OpenSite(name), 0) << name.toStdString();
        ExpectNoSiteOpen();
    }
}

TEST_F(TdmSiteTest, NoSettingsNoOpen) {
    const QString file = NewSite("Site");
    TdmSite bare;
    bare.SetSchemaSettings(SiteSchemaSettings::Defaults());
    EXPECT_EQ(bare.OpenSite(file), 0);
    EXPECT_FALSE(bare.IsSiteOpen());
}

TEST_F(TdmSiteTest, SiteRecordIsWrittenOnceAndReadBack) {
    QString file;
    ASSERT_TRUE(site_->CreateSiteDatabase(file));
    EXPECT_TRUE(site_->ConnexionSite().isOpen()); // the creation leaves it connected

    QString name;
    QDateTime creation;
    EXPECT_EQ(site_->ReadSiteRecord(name, creation), 0); // no row yet

    ASSERT_EQ(site_->InsertSiteRecord("Dépôt à Noël", Stamp), 1);
    // A second row for the same creation time stamp is refused, and said so.
    EXPECT_EQ(site_->InsertSiteRecord("Doublon", Stamp), 0);

    ASSERT_EQ(site_->ReadSiteRecord(name, creation), 1);
    EXPECT_EQ(name, "Dépôt à Noël");
    EXPECT_EQ(creation, Stamp);

    {
        QSqlQuery q(site_->ConnexionSite());
        ASSERT_TRUE(q.exec("SELECT LIBRE01, LIBRE02, LIBRE03, LIBRE04, LIBRE05, VERSION, "
                           "EVENT_SOUND, NOM_CLIENT FROM SITES"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "Société");
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(q.value(i).toString(), MessageTable::Textes(268 + i, 0));
        EXPECT_EQ(q.value(5).toString(), GetVersionInfoValue("ProductVersion"));
        EXPECT_TRUE(q.value(6).isNull());
        EXPECT_TRUE(q.value(7).isNull());
        EXPECT_FALSE(q.next());
    }

    // The new site then opens normally.
    site_->CloseSite();
    EXPECT_EQ(site_->OpenSite(file), 1);
    ASSERT_EQ(site_->ReadSiteRecord(name, creation), 1);
    EXPECT_EQ(name, "Dépôt à Noël");
}

// The SITES row whose commit the engine refuses (a commit trigger) is told as not written: the
// wizard would otherwise go on with a site database without its row. The driver's own commit
// of a lone statement passes such a refusal over.
TEST_F(TdmSiteTest, ASiteRecordWhoseCommitIsRefusedIsToldAsNotWritten) {
    QString file;
    ASSERT_TRUE(site_->CreateSiteDatabase(file));
    {
        QSqlQuery q(site_->ConnexionSite());
        ASSERT_TRUE(q.exec("CREATE EXCEPTION TEST_COMMIT_REFUSED 'commit refused'"));
        ASSERT_TRUE(q.exec("CREATE TRIGGER TEST_REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN "
                           "IF (EXISTS(SELECT 1 FROM SITES WHERE SITE = 'Refusé')) THEN "
                           "EXCEPTION TEST_COMMIT_REFUSED; END"))
            << q.lastError().text().toStdString();
    }
    EXPECT_EQ(site_->InsertSiteRecord("Refusé", Stamp), 0);
    QString name;
    QDateTime creation;
    EXPECT_EQ(site_->ReadSiteRecord(name, creation), 0);
    // The connection serves on.
    ASSERT_EQ(site_->InsertSiteRecord("Dépôt", Stamp), 1);
    ASSERT_EQ(site_->ReadSiteRecord(name, creation), 1);
    EXPECT_EQ(name, "Dépôt");
}

TEST_F(TdmSiteTest, SiteRecordOperationsFailWithoutASite) {
    QString name = "inchangé";
    QDateTime creation;
    EXPECT_EQ(site_->InsertSiteRecord("Site", Stamp), 0);
    EXPECT_EQ(site_->ReadSiteRecord(name, creation), 0);
    EXPECT_EQ(name, "inchangé");
}

TEST_F(TdmSiteTest, EventSoundIsReadAndDatabaseErrorsReachTheCaller) {
    ASSERT_EQ(site_->OpenSite(NewSite("Site")), 1);
    EXPECT_EQ(site_->GetEventSound(), "");
    ASSERT_TRUE(site_->querySite().prepare("UPDATE SITES SET EVENT_SOUND = ?"));
    site_->querySite().addBindValue("/sons/alarme é.wav");
    ASSERT_TRUE(site_->querySite().exec());
    EXPECT_EQ(site_->GetEventSound(), "/sons/alarme é.wav");

    site_->CloseSite();
    EXPECT_THROW(site_->GetEventSound(), std::runtime_error);
}

TEST_F(TdmSiteTest, SiteTableModelReadsAndWritesTheRow) {
    // The site dialog edits every column of the row through `cdsSite`.
    ASSERT_EQ(site_->OpenSite(NewSite("Modèle")), 1);
    QSqlTableModel& model = site_->cdsSite();
    ASSERT_TRUE(model.select()) << model.lastError().text().toStdString();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.record(0).value("SITE").toString(), "Modèle");
    ASSERT_TRUE(model.setData(model.index(0, model.fieldIndex("EVENT_SOUND")), "alarme.wav"));
    ASSERT_TRUE(model.submitAll()) << model.lastError().text().toStdString();
    EXPECT_EQ(site_->GetEventSound(), "alarme.wav");

    // Closed with the site, and bound again to the next one.
    site_->CloseSite();
    EXPECT_EQ(site_->cdsSite().rowCount(), 0);
    ASSERT_EQ(site_->OpenSite(NewSite("Suivant")), 1);
    ASSERT_TRUE(site_->cdsSite().select());
    EXPECT_EQ(site_->cdsSite().record(0).value("SITE").toString(), "Suivant");
}

TEST_F(TdmSiteTest, ConnectionParametersReachAnotherThreadsConnection) {
    ASSERT_EQ(site_->OpenSite(NewSite("Partagé")), 1);

    // The target keeps what the copy does not name.
    const QString name = "copy-" + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase target = TdmSite::AddSiteConnection(name);
        target.setHostName("kept-host");
        ASSERT_TRUE(site_->CopyConnectionParams(target));
        EXPECT_EQ(target.hostName(), "kept-host");
        EXPECT_EQ(target.connectOptions(), TdmSite::ConnectOptions);
        EXPECT_EQ(target.databaseName(), site_->ConnexionSite().databaseName());
        EXPECT_EQ(target.userName(), TempSiteDatabase::User);
        EXPECT_EQ(target.password(), TempSiteDatabase::Password);
    }
    QSqlDatabase::removeDatabase(name);

    QString seen;
    QString error;
    std::thread worker([&] {
        const QString threadName = "thread-" + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase own = TdmSite::AddSiteConnection(threadName);
            if (!site_->CopyConnectionParams(own) || !own.open())
                error = own.lastError().text();
            else
                seen = SiteNameOf(own);
            own.close();
        }
        QSqlDatabase::removeDatabase(threadName);
    });
    worker.join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(seen, "Partagé");

    QSqlDatabase invalid;
    EXPECT_FALSE(site_->CopyConnectionParams(invalid));
}

TEST_F(TdmSiteTest, DropClosesTheOpenSiteAndRemovesTheFile) {
    const QString file = NewSite("Éphémère");
    ASSERT_EQ(site_->OpenSite(file), 1);

    int connected = -1;
    EXPECT_EQ(site_->DropSiteDatabase(file, connected), 1);
    EXPECT_EQ(connected, 1);
    ExpectNoSiteOpen();
    EXPECT_FALSE(QFile::exists(dir_.filePath(file)));
    EXPECT_EQ(site_->OpenSite(file), 0);
}

} // namespace
} // namespace tess::test
