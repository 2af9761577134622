// Site file names, the free-name search, creation failures and the drop of a site database.
#include "workstation/sitedb/SiteDatabaseFiles.h"
#include "tests/support/QStringPrinter.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "tests/support/TempFirebirdDatabase.h"
#include "workstation/sitedb/SiteSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

constexpr const char* User = "SYSDBA";
constexpr const char* Password = "masterkey";

// A loopback address whose port nobody listens on: a server that is down.
QString ClosedServerPrefix() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("127.0.0.1/%1:").arg(port);
}

// The answer of a probe that could open the database, which the search takes as "this name is in
// use".
FirebirdAdmin::Result Attached() {
    FirebirdAdmin::Result result;
    result.ok = true;
    return result;
}

// The answer of a probe that could not attach. For the search, FileMissing means the name is free,
// and the other reasons end it.
FirebirdAdmin::Result FailedWith(FirebirdAdmin::Failure failure) {
    FirebirdAdmin::Result result;
    result.failure = failure;
    return result;
}

// ---- names ---------------------------------------------------------------------------------

struct NameCase {
    const char* name;
    bool valid;
};

class SiteFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SiteFileNameTest, OnlyBareSiteFileNamesAreAccepted) {
    EXPECT_EQ(SiteDatabaseFiles::IsValidSiteFileName(GetParam().name), GetParam().valid)
        << GetParam().name;
}

// A valid name is S, decimal digits and .FDB in either letter case, with nothing around it. Two
// rejected rows are easy to let through by mistake: a final newline, which a pattern ending in $
// can accept, and Arabic-Indic digits, which Unicode digit tests such as QChar::isDigit accept.
// The rows with separators, a drive or a host would lead out of the site folder.
INSTANTIATE_TEST_SUITE_P(
    SiteDatabaseFiles, SiteFileNameTest,
    ::testing::Values(
        NameCase{"S0.FDB", true}, NameCase{"S37811.FDB", true}, NameCase{"S65534.FDB", true},
        NameCase{"s12.fdb", true}, NameCase{"S12.Fdb", true}, NameCase{"", false},
        NameCase{"S.FDB", false}, NameCase{"Tessaline.fdb", false}, NameCase{"S12.FDB.bak", false},
        NameCase{"S12.FDBX", false}, NameCase{"XS12.FDB", false}, NameCase{"S12 .FDB", false},
        NameCase{" S12.FDB", false}, NameCase{"S12.FDB\n", false}, NameCase{"S-1.FDB", false},
        NameCase{"S1a.FDB", false}, NameCase{"../S12.FDB", false}, NameCase{"dir/S12.FDB", false},
        NameCase{"dir\\S12.FDB", false}, NameCase{"/tmp/S12.FDB", false},
        NameCase{"C:S12.FDB", false}, NameCase{"localhost:S12.FDB", false},
        NameCase{"S12.FDB/../Tessaline.fdb", false}, NameCase{"S\u0661\u0662.FDB", false}));

// The separator is added only when the location lacks one, so "/data/" and "/data" give the same
// path. A host and port in front are kept as they are.
TEST(SiteDatabaseFilesTest, PathJoinsLocationAndName) {
    EXPECT_EQ(SiteDatabaseFiles::SitePath("/data/", "S1.FDB"), "/data/S1.FDB");
    EXPECT_EQ(SiteDatabaseFiles::SitePath("/data", "S1.FDB"), "/data/S1.FDB");
    EXPECT_EQ(SiteDatabaseFiles::SitePath("host/3050:/data/", "S1.FDB"), "host/3050:/data/S1.FDB");
    EXPECT_EQ(SiteDatabaseFiles::SiteFileName(37811), "S37811.FDB");
}

// ---- free-name search ----------------------------------------------------------------------

TEST(SiteDatabaseFilesTest, SearchGivesUpAfterTryingEveryNameOnce) {
    // The set and the counter are needed together: when both equal NameCount, every name was
    // probed and none was probed twice.
    QSet<QString> tried;
    int probes = 0;
    QRandomGenerator generator(7);
    // The path starts with a marker to show that a failed search does not write to its output.
    QString path = "untouched";
    const bool found = SiteDatabaseFiles::DrawNewSiteFileName(
        "/sites/",
        [&](const QString& candidate) {
            ++probes;
            tried.insert(candidate);
            return Attached();
        },
        path, generator);
    EXPECT_FALSE(found);
    EXPECT_EQ(path, "untouched");
    EXPECT_EQ(probes, SiteDatabaseFiles::NameCount);
    EXPECT_EQ(tried.size(), SiteDatabaseFiles::NameCount);
    EXPECT_TRUE(tried.contains("/sites/S0.FDB"));
    EXPECT_TRUE(tried.contains("/sites/S65534.FDB"));
}

TEST(SiteDatabaseFilesTest, SearchSkipsTakenNamesAndStopsAtAMissingFile) {
    int probes = 0;
    QRandomGenerator generator(11);
    QString path;
    ASSERT_TRUE(SiteDatabaseFiles::DrawNewSiteFileName(
        "/sites/",
        [&](const QString&) {
            // The first four probes report a taken name and the fifth a missing file, so the
            // search must end after exactly five.
            return ++probes < 5 ? Attached() : FailedWith(FirebirdAdmin::Failure::FileMissing);
        },
        path, generator));
    EXPECT_EQ(probes, 5);
    EXPECT_TRUE(path.startsWith("/sites/"));
    // Drops the 7 characters of "/sites/" to leave the bare name.
    EXPECT_TRUE(SiteDatabaseFiles::IsValidSiteFileName(path.mid(7))) << path.toStdString();
}

TEST(SiteDatabaseFilesTest, SearchStopsAtAnyOtherFailure) {
    // None of these failures tells whether the name is free, and the next name would probably meet
    // the same one, so the search has to end after a single probe instead of running through all
    // the names.
    for (const auto failure :
         {FirebirdAdmin::Failure::ServerDown, FirebirdAdmin::Failure::WrongPassword,
          FirebirdAdmin::Failure::InUse, FirebirdAdmin::Failure::Other}) {
        int probes = 0;
        QRandomGenerator generator(3);
        QString path;
        EXPECT_FALSE(SiteDatabaseFiles::DrawNewSiteFileName(
            "/sites/",
            [&](const QString&) {
                ++probes;
                return FailedWith(failure);
            },
            path, generator));
        EXPECT_EQ(probes, 1);
        EXPECT_TRUE(path.isEmpty());
    }
}

TEST(SiteDatabaseFilesTest, SearchNeverNamesAnExistingDatabase) {
    QTemporaryDir dir;
    const QString location = dir.path() + '/';
    QString first;
    {
        QRandomGenerator generator(42);
        // This overload takes an account instead of a probe function and tests the names against
        // real files.
        ASSERT_TRUE(
            SiteDatabaseFiles::DrawNewSiteFileName(location, User, Password, first, generator));
    }
    // The draw only chooses a path and creates nothing, so the database has to be made here for
    // the name to count as taken.
    ASSERT_TRUE(FirebirdAdmin::CreateDatabase(first, User, Password));
    QString second;
    QRandomGenerator generator(42); // the same draw: its first name is now taken
    ASSERT_TRUE(
        SiteDatabaseFiles::DrawNewSiteFileName(location, User, Password, second, generator));
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFileInfo::exists(second));
}

// A junk file is put at the name that seed 5 draws first. The same seed then leads the second
// search straight to it, and the attach fails for a reason other than a missing file. The search
// must give up there and not treat the name as free.
TEST(SiteDatabaseFilesTest, SearchFailsOnAFileThatIsNotADatabase) {
    QTemporaryDir dir;
    const QString location = dir.path() + '/';
    QString first;
    {
        QRandomGenerator generator(5);
        ASSERT_TRUE(
            SiteDatabaseFiles::DrawNewSiteFileName(location, User, Password, first, generator));
    }
    QFile junk(first);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(20000, 'x'));
    junk.close();
    QString second;
    QRandomGenerator generator(5);
    EXPECT_FALSE(
        SiteDatabaseFiles::DrawNewSiteFileName(location, User, Password, second, generator));
}

// ---- attach failures -----------------------------------------------------------------------

TEST(FirebirdAdminFailureTest, AttachFailuresAreTold) {
    QTemporaryDir dir;
    const auto missing = FirebirdAdmin::ProbeAttach(dir.filePath("S1.FDB"), User, Password);
    EXPECT_EQ(missing.failure, FirebirdAdmin::Failure::FileMissing)
        << missing.message.toStdString();

    // A missing folder is reported like a missing file. The name search depends on this: in a
    // folder that does not exist, each name looks free.
    const auto missingFolder =
        FirebirdAdmin::ProbeAttach(dir.filePath("nowhere/S1.FDB"), User, Password);
    EXPECT_EQ(missingFolder.failure, FirebirdAdmin::Failure::FileMissing)
        << missingFolder.message.toStdString();

    QFile junk(dir.filePath("S2.FDB"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(20000, 'x'));
    junk.close();
    const auto notADatabase = FirebirdAdmin::ProbeAttach(junk.fileName(), User, Password);
    EXPECT_EQ(notADatabase.failure, FirebirdAdmin::Failure::Other)
        << notADatabase.message.toStdString();

    // S1.FDB does not exist here either, but the connection fails before any file is looked for,
    // so the reason is ServerDown and not FileMissing.
    const auto down =
        FirebirdAdmin::ProbeAttach(ClosedServerPrefix() + dir.filePath("S1.FDB"), User, Password);
    EXPECT_EQ(down.failure, FirebirdAdmin::Failure::ServerDown) << down.message.toStdString();
}

// ---- creation ------------------------------------------------------------------------------

class SiteCreationTest : public ::testing::Test {
protected:
    // The member must let go of its handle first: Qt warns that a connection is still in use when
    // it is removed while a QSqlDatabase copy of it exists.
    void TearDown() override {
        connection_ = QSqlDatabase();
        QSqlDatabase::removeDatabase("creation");
    }
    // Registers the connection under a fixed name and keeps a copy in connection_. Calling it
    // again would replace the registered connection, so a test calls it once and uses connection_
    // from then on.
    QSqlDatabase& Connection() {
        connection_ = QSqlDatabase::addDatabase("QIBASE", "creation");
        return connection_;
    }
    QSqlDatabase connection_;
};

// The server is down, so the name search ends at its first probe and the creation stops before it
// has a name or a connection.
TEST_F(SiteCreationTest, NoFreeNameLeavesTheFileNameUntouched) {
    QString fileName = "before";
    EXPECT_FALSE(SiteDatabaseFiles::CreateSiteDatabase(Connection(), ClosedServerPrefix() + "/tmp/",
                                                       User, Password, 0, fileName, {}));
    EXPECT_EQ(fileName, "before");
    EXPECT_FALSE(connection_.isOpen());
}

TEST_F(SiteCreationTest, FailedFileCreationStillGivesTheName) {
    QTemporaryDir dir;
    // The folder does not exist: every name is free, and no file can be made there.
    const QString location = dir.filePath("missing") + '/';
    QString fileName;
    // The search succeeds because the missing folder makes the first name look free, and then the
    // file cannot be created. The call returns false, yet fileName holds the name that was drawn.
    EXPECT_FALSE(SiteDatabaseFiles::CreateSiteDatabase(Connection(), location, User, Password, 0,
                                                       fileName, {}));
    EXPECT_TRUE(SiteDatabaseFiles::IsValidSiteFileName(fileName)) << fileName.toStdString();
    EXPECT_FALSE(connection_.isOpen());
}

TEST_F(SiteCreationTest, NewDatabaseStaysConnectedUnderItsBareName) {
    QTemporaryDir dir;
    QString fileName;
    ASSERT_TRUE(SiteDatabaseFiles::CreateSiteDatabase(Connection(), dir.path() + '/', User,
                                                      Password, 0, fileName, {}));
    EXPECT_TRUE(SiteDatabaseFiles::IsValidSiteFileName(fileName));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(fileName)));
    EXPECT_TRUE(connection_.isOpen());
    // The caller gets the bare name, while the connection holds the full path.
    EXPECT_EQ(connection_.databaseName(), dir.filePath(fileName));
    // Closed so that the same connection can be used again for the second creation. That call
    // passes connection_, since Connection() would register a new one.
    connection_.close();

    // A second creation draws another name.
    QString second;
    ASSERT_TRUE(SiteDatabaseFiles::CreateSiteDatabase(connection_, dir.path() + '/', User, Password,
                                                      0, second, {}));
    EXPECT_NE(second, fileName);
}

// A failure at statement n leaves statements 1 to n-1 in the database and runs none after it.
TEST(SiteSchemaExecuteTest, FailureStopsTheScriptAndKeepsWhatRan) {
    TempFirebirdDatabase database("S1.FDB");
    ASSERT_TRUE(database.IsCreated()) << database.Error().toStdString();
    QSqlDatabase db = database.Open();
    ASSERT_TRUE(db.isOpen()) << database.Error().toStdString();

    QList<SiteSchemaStatement> statements = SiteSchema::Statements(0, {});
    int failing = -1; // the statement that creates CENTRALES (step 9)
    // There is no break, so the last statement of step 9 is the one kept.
    for (int i = 0; i < statements.size(); ++i)
        if (statements[i].step == 9)
            failing = i;
    // Fails when step 9 was not found (-1), and also when it comes first (0), since at least one
    // earlier statement is needed to show that finished work stays.
    ASSERT_GT(failing, 0);
    statements[failing].sql = "CREATE TABLE CENTRALES (BROKEN";

    QString error;
    // Execute returns the zero-based position of the statement that failed, which is the one
    // broken above.
    EXPECT_EQ(SiteSchema::Execute(db, statements, &error), failing);
    EXPECT_FALSE(error.isEmpty());

    // Firebird stores unquoted names in upper case, so the relation has to be given in capitals.
    const auto exists = [&](const QString& relation) {
        QSqlQuery q(db);
        q.prepare("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?");
        q.addBindValue(relation);
        return q.exec() && q.next() && q.value(0).toInt() == 1;
    };
    // These two tables are created before the broken statement, while LECTEURS comes after it and
    // must not have been tried.
    EXPECT_TRUE(exists("SECTEURS"));
    EXPECT_TRUE(exists("T_ANTIPASSBACK_APB"));
    EXPECT_FALSE(exists("CENTRALES"));
    EXPECT_FALSE(exists("LECTEURS"));
    // Rows are kept as well as tables: the default sector inserted before the failure is still
    // there, with its French label because the offset is 0.
    QSqlQuery sector(db);
    ASSERT_TRUE(sector.exec("SELECT LIBELLE FROM SECTEURS"));
    ASSERT_TRUE(sector.next());
    EXPECT_EQ(sector.value(0).toString(), "Secteur 1");
}

// ---- drop ----------------------------------------------------------------------------------

TEST(SiteDropTest, DropsASiteDatabase) {
    TempSiteDatabase site;
    ASSERT_TRUE(site.Create(0)) << site.LastError().toStdString();
    // The fixture's own attachment has to be closed first, otherwise the drop is refused as in
    // DatabaseInUseIsNotDropped.
    site.Connection().close();
    // Starting at -1, a value the tests do not expect back, shows that the call really sets
    // connected.
    int connected = -1;
    EXPECT_EQ(SiteDatabaseFiles::DropSiteDatabase(site.Location(), site.FileName(), User, Password,
                                                  connected),
              1);
    EXPECT_EQ(connected, 1);
    EXPECT_FALSE(QFileInfo::exists(site.Location() + site.FileName()));
}

TEST(SiteDropTest, NameWithoutDatabaseIsNotDropped) {
    QTemporaryDir dir;
    int connected = -1;
    EXPECT_EQ(
        SiteDatabaseFiles::DropSiteDatabase(dir.path() + '/', "S4.FDB", User, Password, connected),
        0);
    // The attach itself failed, so connected is 0; a drop refused after a successful attach gives
    // the same result of 0 but leaves connected at 1.
    EXPECT_EQ(connected, 0);
}

TEST(SiteDropTest, DatabaseInUseIsNotDropped) {
    TempSiteDatabase site;
    ASSERT_TRUE(site.Create(0)) << site.LastError().toStdString();
    ASSERT_TRUE(site.Connection().isOpen()); // another attachment holds the file
    int connected = -1;
    EXPECT_EQ(SiteDatabaseFiles::DropSiteDatabase(site.Location(), site.FileName(), User, Password,
                                                  connected),
              0);
    // The attach worked and only the drop was refused, so connected is 1 although the result is 0.
    EXPECT_EQ(connected, 1);
    EXPECT_TRUE(QFileInfo::exists(site.Location() + site.FileName()));
    // DropSiteDatabase returns just a number, so the drop is repeated one level lower to check the
    // reason for the refusal.
    const auto refused =
        FirebirdAdmin::DropDatabase(site.Location() + site.FileName(), User, Password);
    EXPECT_EQ(refused.failure, FirebirdAdmin::Failure::InUse) << refused.message.toStdString();
}

// A crafted `SITES.BASE` must not reach another database, such as the application's own.
TEST(SiteDropTest, CraftedNamesReachNoOtherDatabase) {
    TempFirebirdDatabase application("Tessaline.fdb");
    ASSERT_TRUE(application.IsCreated()) << application.Error().toStdString();
    // The site folder lies directly under the folder of the application database, so
    // "../Tessaline.fdb" really points to an existing database.
    const QString location = application.Folder() + "/sites/";
    QDir().mkpath(location);
    // The names cover a step up, a bare foreign name, a full path, a valid name followed by steps
    // up, and a valid name in another folder. The last one shows that checking only the final part
    // of the path would not be enough.
    for (const QString& name :
         {QString("../Tessaline.fdb"), QString("Tessaline.fdb"), application.Path(),
          QString("S1.FDB/../../Tessaline.fdb"), QString("../S1.FDB")}) {
        int connected = -1;
        EXPECT_EQ(SiteDatabaseFiles::DropSiteDatabase(location, name, User, Password, connected), 0)
            << name.toStdString();
        // Each name must be refused before any attach succeeds.
        EXPECT_EQ(connected, 0);
    }
    EXPECT_TRUE(QFileInfo::exists(application.Path()));
    // The file must still open as a database, not merely exist.
    EXPECT_TRUE(FirebirdAdmin::ProbeAttach(application.Path(), User, Password).ok);
}

} // namespace
} // namespace tess::test
